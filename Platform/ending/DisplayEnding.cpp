#include <ending/DisplayEnding.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

DisplayEnding *g_instance = nullptr;
std::function<void()> g_displayLost; // called once, from the message handler
QtMessageHandler g_previousHandler = nullptr;

// The X11 platform's last word before it ends the process on a broken connection.
constexpr char kConnectionBroke[] = "The X11 connection broke";

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && g_displayLost && message.startsWith(QLatin1String(kConnectionBroke))) {
        const std::function<void()> lost = std::exchange(g_displayLost, {});
        lost();
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// A window the program counts as on the screen: a visible main window or dialog of its own.
bool onScreen(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    return window->isVisible() && window->handle() && (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

struct DisplayEnding::Impl : QAbstractNativeEventFilter {
    std::function<void()> lastWindowGone;
    std::vector<QPointer<QWindow>> gone; // destroyed from outside, though the program still shows them
    bool told = false;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (told || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        // The program's own destroy comes after it hid the window, so only a window it still shows
        // was destroyed by someone else.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (onScreen(window) && static_cast<xcb_window_t>(window->winId()) == destroyed)
                gone.emplace_back(window);
        const auto isGone = [this](QWindow *window) {
            return std::any_of(gone.begin(), gone.end(), [window](const QPointer<QWindow> &w) { return w == window; });
        };
        const auto windows = QGuiApplication::topLevelWindows();
        const bool noneLeft = !gone.empty() && std::none_of(windows.begin(), windows.end(), [&](QWindow *window) {
            return onScreen(window) && !isGone(window);
        });
        if (noneLeft) {
            told = true;
            // Out of the window system's dispatch first: the road shows and hides windows.
            QTimer::singleShot(0, qApp, lastWindowGone);
        }
        return false;
    }
};

DisplayEnding::DisplayEnding(std::function<void()> lastWindowGone, std::function<void()> displayLost)
    : m_impl(std::make_unique<Impl>())
{
    if (g_instance)
        throw std::logic_error("the display's ends are watched already");
    g_instance = this;
    m_impl->lastWindowGone = std::move(lastWindowGone);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QCoreApplication::instance()->installNativeEventFilter(m_impl.get());
    g_displayLost = std::move(displayLost);
    g_previousHandler = qInstallMessageHandler(onMessage);
}

DisplayEnding::~DisplayEnding()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        g_displayLost = {};
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(m_impl.get());
    }
    g_instance = nullptr;
}

} // namespace platform
