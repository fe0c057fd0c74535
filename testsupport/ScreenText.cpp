/*
 * Measures the captions of a laid-out window and words what is wrong with them as lines of text.
 * screenTextFaults gathers a Caption from labels, buttons and group boxes that show text, brought
 * into window coordinates so that controls under different parents can be compared, and then goes
 * through that list three times: for cut text, for faint labels and for overlaps. screenSizeFaults
 * and touchTargetFaults work on the live widgets without captions. An empty result means that no
 * fault was found.
 */
#include "ScreenText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace testsupport {

namespace {

// A caption as drawn: where its text lies (window coordinates) and how much of it the control
// and its parents let through.
struct Caption {
    const QWidget *widget;
    QString text;
    QRect textRect;    // the whole text, as its alignment places it
    QRect shown;       // the part of it inside every enclosing rect
    QRect cover;       // what the control hides of what lies beneath it
};

// The part of a rect of 'widget' (its own coordinates) inside the widget, its parents and the window.
QRect clipToWindow(const QWidget *widget, const QWidget &window, QRect rect)
{
    // Climbs one parent at a time: the rect moves into the parent's coordinates and is then cut by
    // the parent's rect, in that order, since only after the move do the two share coordinates. A
    // rect 100 px wide at x 50 of a parent 120 px wide becomes 50 to 150, of which 70 px remain.
    QRect shown = rect.intersected(widget->rect());
    for (const QWidget *w = widget; w && w != &window; w = w->parentWidget()) {
        shown.translate(w->pos());
        if (w->parentWidget())
            shown = shown.intersected(w->parentWidget()->rect());
    }
    return shown;
}

QPoint toWindow(const QWidget *widget, const QWidget &window) { return widget->mapTo(&window, QPoint(0, 0)); }

// Line breaks become spaces so that a fault stays on one line.
QString plain(const QString &text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// A text's size as a display whose glyphs run 'room' times wider would need it.
QSize withRoom(QSize need, double room)
{
    // Only the width grows, rounded up so that a fraction of a pixel still counts: 101 px at room
    // 1.5 gives 152.
    return QSize(static_cast<int>(std::ceil(need.width() * room)), need.height());
}

std::optional<Caption> labelCaption(const QLabel *label, const QWidget &window, double room)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return std::nullopt;
    const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    QSize need;
    // AutoText leaves the choice to the content, so Qt's own test decides here; markup measured as
    // plain text would count its tags as words.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        // Wrapping happens at the width divided by room, and withRoom widens the result again: 200
        // px at room 1.25 wraps at 160, and lines of up to 160 then need up to 200. The narrower
        // wrap can make more lines, so lack of room shows as missing height, or as missing width
        // when a single word is too long.
        if (label->wordWrap())
            document.setTextWidth(contents.width() / room);
        need = QSize(static_cast<int>(std::ceil(label->wordWrap() ? document.size().width() : document.idealWidth())),
                     static_cast<int>(std::ceil(document.size().height())));
    } else {
        const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
        // Divided by room as in the rich case; unwrapped text gets 100000 px instead, so that its
        // natural width comes out.
        const QRect bounds = metrics.boundingRect(
            QRect(0, 0, label->wordWrap() ? static_cast<int>(contents.width() / room) : 100000, 100000), flags,
            label->text());
        need = bounds.size();
    }
    need = withRoom(need, room);
    // alignedRect does not shrink the text to the contents: 120 px centred in 100 sticks out 10 at
    // either side, and the intersection below turns that into missing pixels. visualAlignment
    // swaps left and right for right-to-left layouts.
    const QRect text = QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(),
                                                                                           label->alignment()),
                                           need, contents);
    const QPoint origin = toWindow(label, window);
    // A label covers what is beneath it only when it fills its background; otherwise cover is an
    // empty rect, which overlaps nothing.
    Caption caption{label, label->text(), text.translated(origin), clipToWindow(label, window, text.intersected(contents)),
                    label->autoFillBackground() ? clipToWindow(label, window, label->rect()) : QRect()};
    return caption;
}

std::optional<Caption> buttonCaption(const QAbstractButton *button, const QWidget &window, double room)
{
    if (button->text().isEmpty())
        return std::nullopt;
    const QFontMetrics metrics = button->fontMetrics();
    // TextShowMnemonic leaves the ampersand of a shortcut out of the width, so "&Save" is measured
    // as "Save".
    QSize need = withRoom(metrics.size(Qt::TextShowMnemonic, button->text()), room);
    const QStyle *style = button->style();
    QRect contents;
    // For these two the style sets aside the indicator's place, and only the remaining contents
    // may hold the text. Their cover stays empty, as they hide nothing beneath them.
    if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool check = qobject_cast<const QCheckBox *>(button) != nullptr;
        contents = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
                                         button);
        // The text starts at the contents' left, centred in its height.
        const QRect text = QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, need, contents);
        const QPoint origin = toWindow(button, window);
        return Caption{button, button->text(), text.translated(origin),
                       clipToWindow(button, window, text.intersected(contents)), QRect()};
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->isFlat())
        option.features |= QStyleOptionButton::Flat;
    contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // Added after withRoom, because an icon does not widen with the glyphs: 60 px of text at room
    // 1.5 is 90, and a 16 px icon makes it 110. Icon and text are then centred as one block.
    if (!button->icon().isNull())
        need.rwidth() += button->iconSize().width() + 4;
    const QRect text = QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, need, contents);
    const QPoint origin = toWindow(button, window);
    // The button's whole face is its cover, so text lying under it is reported even where the
    // button's own words do not reach.
    return Caption{button, button->text(), text.translated(origin), clipToWindow(button, window, text.intersected(contents)),
                   clipToWindow(button, window, button->rect())};
}

std::optional<Caption> groupCaption(const QGroupBox *box, const QWidget &window, double room)
{
    if (box->title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics metrics = box->fontMetrics();
    const QSize need = withRoom(metrics.size(Qt::TextShowMnemonic, box->title()), room);
    // Only the position comes from the style; the size is the title's own need, so that a title
    // wider than the box runs past its edge and is cut by clipToWindow.
    const QRect text(label.topLeft(), need);
    const QPoint origin = toWindow(box, window);
    return Caption{box, box->title(), text.translated(origin), clipToWindow(box, window, text), QRect()};
}

QString nameOf(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    // An unnamed widget is found through its nearest named ancestor, as in "QLabel in payPanel";
    // with no named ancestor the class name stands alone.
    QString name = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty())
            return name + QStringLiteral(" in ") + parent->objectName();
    return name;
}

// The colour a control's text is drawn on: its own background when it paints one, else that of
// the nearest control around it that does, else the window's.
QColor backgroundUnder(const QWidget *widget, const QWidget &window)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w == &window)
            return w->palette().color(w->backgroundRole());
    }
    return window.palette().color(window.backgroundRole());
}

// The contrast ratio of two colours as the web's accessibility guidelines reckon it, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter: black has
    // luminance 0 and white 1, which gives 1.05 / 0.05 = 21, and equal colours give 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isWithin(const QWidget *inner, const QWidget *outer)
{
    for (const QWidget *w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// Text on its background needs this contrast to be read at a glance (the accessibility guidelines'
// level for body text).
constexpr double kLeastContrast = 4.5;

} // namespace

std::vector<std::string> screenTextFaults(const QWidget &window, const QString &form, double room)
{
    std::vector<Caption> captions;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // findChildren also returns what lies inside dialogs parented to this window; their
        // window() differs. isVisibleTo drops controls hidden themselves or by a parent below the
        // window.
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        std::optional<Caption> caption;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            caption = labelCaption(label, window, room);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            caption = buttonCaption(button, window, room);
        else if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            caption = groupCaption(box, window, room);
        if (caption)
            captions.push_back(*caption);
    }

    std::vector<std::string> faults;
    const auto describe = [&](const Caption &c) {
        return form + QStringLiteral(": ") + nameOf(c.widget) + QStringLiteral(" \"") + plain(c.text) + QStringLiteral("\"");
    };
    for (const Caption &c : captions) {
        const int wide = c.textRect.width() - c.shown.width();
        const int high = c.textRect.height() - c.shown.height();
        // A caption with nothing left reports its whole size, one partly cut the pixels missing:
        // 120 x 16 with 100 x 16 shown lacks 20 wide, 0 high. A cut in one direction is enough.
        if (c.shown.isEmpty() ? !c.textRect.isEmpty() : (wide > 0 || high > 0))
            faults.push_back((describe(c) + QStringLiteral(" lacks %1 px wide, %2 px high")
                                                .arg(c.shown.isEmpty() ? c.textRect.width() : wide)
                                                .arg(c.shown.isEmpty() ? c.textRect.height() : high))
                                 .toStdString());
    }
    for (const Caption &c : captions) {
        // A control that is switched off is drawn faint on purpose.
        const auto *label = qobject_cast<const QLabel *>(c.widget);
        // Buttons and group titles end here too: only labels are judged by contrast.
        if (!label || !label->isEnabled())
            continue;
        const double ratio = contrast(label->palette().color(label->foregroundRole()), backgroundUnder(label, window));
        if (ratio < kLeastContrast)
            faults.push_back((describe(c) + QStringLiteral(" stands out from its background by %1 : 1, not %2 : 1")
                                                .arg(ratio, 0, 'f', 1)
                                                .arg(kLeastContrast, 0, 'f', 1))
                                 .toStdString());
    }
    for (std::size_t i = 0; i < captions.size(); ++i)
        for (std::size_t j = i + 1; j < captions.size(); ++j) {
            const Caption &a = captions[i];
            const Caption &b = captions[j];
            // A group box and a label inside it share space by design, so ancestor and descendant
            // are not compared.
            if (isWithin(a.widget, b.widget) || isWithin(b.widget, a.widget))
                continue;
            // Text against text comes first, then each text against the other's cover, both ways
            // because the stacking order is not consulted. The first overlap found gives the size
            // reported, so a pair yields one line at most.
            QRect overlap = a.shown.intersected(b.shown);
            if (overlap.isEmpty())
                overlap = a.shown.intersected(b.cover);
            if (overlap.isEmpty())
                overlap = b.shown.intersected(a.cover);
            if (!overlap.isEmpty())
                faults.push_back((describe(a) + QStringLiteral(" and ") + nameOf(b.widget) + QStringLiteral(" \"") +
                                  plain(b.text) + QStringLiteral("\" overlap by %1 x %2 px").arg(overlap.width()).arg(overlap.height()))
                                     .toStdString());
        }
    return faults;
}

std::vector<std::string> screenSizeFaults(const QWidget &window, const QString &form, QSize screen)
{
    // An exact fit passes. width() and height() leave out the frame a window manager adds.
    if (window.width() <= screen.width() && window.height() <= screen.height())
        return {};
    return {(form + QStringLiteral(" is %1 x %2, more than the screen's %3 x %4")
                        .arg(window.width())
                        .arg(window.height())
                        .arg(screen.width())
                        .arg(screen.height()))
                .toStdString()};
}

std::vector<std::string> touchTargetFaults(const QWidget &window, const QString &form, int leastBox, int leastRow)
{
    std::vector<std::string> faults;
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        const bool check = qobject_cast<const QCheckBox *>(button) != nullptr;
        if ((!check && !qobject_cast<const QRadioButton *>(button)) || button->window() != &window ||
            !button->isVisibleTo(&window))
            continue;
        const auto fault = [&](const QString &what) {
            faults.push_back((form + QStringLiteral(": ") + nameOf(button) + QStringLiteral(" \"") +
                              plain(button->text()) + QStringLiteral("\" ") + what)
                                 .toStdString());
        };
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect box = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
        // The four checks from here on are independent, so one control can earn up to four lines.
        if (box.width() < leastBox || box.height() < leastBox)
            fault(QStringLiteral("has a box of %1 x %2 px, not %3").arg(box.width()).arg(box.height()).arg(leastBox));
        if (button->height() < leastRow)
            fault(QStringLiteral("stands in a row of %1 px, not %2").arg(button->height()).arg(leastRow));
        if (button->width() < button->sizeHint().width())
            fault(QStringLiteral("is %1 px wide, its caption needs %2")
                      .arg(button->width())
                      .arg(button->sizeHint().width()));
        // Judged in window coordinates by its whole rect, so a control flush with the window's
        // edge passes and one a pixel beyond it fails.
        const QRect placed(toWindow(button, window), button->size());
        if (!window.rect().contains(placed))
            fault(QStringLiteral("stands at %1,%2 %3 x %4, outside the window's %5 x %6")
                      .arg(placed.x())
                      .arg(placed.y())
                      .arg(placed.width())
                      .arg(placed.height())
                      .arg(window.width())
                      .arg(window.height()));
    }
    return faults;
}

} // namespace testsupport
