#include "frmFinalBalls.h"

#include "BoardPictures.h"
#include "clsDataAccess.h"

#include <vb/Conversions.h>

#include <strings.h>

namespace ballboard {

namespace {

QLabel *centredLabel(QWidget *parent, const char *caption)
{
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFont sansSerif(double points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A Boolean held as text: "True"/"False" in any case, or a number (not 0 is true). Anything else
// has no value, and the font keeps what it had.
std::optional<bool> textBoolean(const platform::Variant &value)
{
    const std::string text = vb::Trim(vb::CStr(value));
    if (strcasecmp(text.c_str(), "True") == 0)
        return true;
    if (strcasecmp(text.c_str(), "False") == 0)
        return false;
    if (vb::IsNumeric(text))
        return vb::Val(text) != 0;
    return std::nullopt;
}

} // namespace

frmFinalBalls::frmFinalBalls(const QLabel *mainGame, QWidget *parent)
    : QWidget(parent, Qt::Window), lblGame(centredLabel(this, "Game 1234")), lblClosed(centredLabel(this, "Official Results")),
      lblScroll(centredLabel(this, "")), picClock(new QWidget(this)), lblClock(centredLabel(picClock, "00:00")),
      lblNxtGm(centredLabel(this, "Until Next Game")), Timer1(new QTimer(this)), m_mainGame(mainGame),
      m_layout(this, twips(0, 0, 12000, 9105).size())
{
    setWindowTitle(QStringLiteral("BALL_BOARD"));
    // Five balls a row, two rows above the band and two below it.
    const int tops[] = {0, 2040, 5040, 7080};
    for (int k = 0; k < kBoxes; ++k) {
        auto *box = new QLabel(this);
        m_layout.place(box, twips(2400 * (k % 5), tops[k / 5], 2400, k == 0 ? 2025 : 2028));
        box->setScaledContents(true);
        Picture1[static_cast<std::size_t>(k)] = box;
    }
    // The game and "Official Results" take the width of a ball, one above the other, so that a
    // four-digit game and the words show whole with room to spare; the marquee starts after them.
    m_layout.place(lblGame, twips(0, 4080, 2400, 480));
    m_layout.setFont(lblGame, sansSerif(18, true));
    m_layout.place(lblClosed, twips(0, 4560, 2400, 480));
    m_layout.setFont(lblClosed, sansSerif(13.5, true));
    m_layout.place(lblScroll, twips(2415, 4080, 6990, 1005));
    m_layout.setFont(lblScroll, QFont(QStringLiteral("Arial"), 28, QFont::Bold));
    m_layout.place(picClock, twips(9480, 4080, 2535, 442));
    m_layout.place(lblClock, twips(0, 0, 2535, 435));
    m_layout.setFont(lblClock, sansSerif(18, false));
    m_layout.place(lblNxtGm, twips(9480, 4560, 2535, 435));
    m_layout.setFont(lblNxtGm, sansSerif(13.5, true));
    resize(twips(0, 0, 12000, 9105).size());
    m_layout.apply(size());
    QPalette black = lblScroll->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblScroll->setPalette(black);
    paintBackground(lblClock, Qt::yellow);
    Timer1->setInterval(Marquee::kStepMs);
    connect(Timer1, &QTimer::timeout, this, &frmFinalBalls::Timer1_Timer);
}

void frmFinalBalls::Form_Load(clsDataAccess &access, const std::string &marqueeLocation)
{
    if (m_loaded)
        return;
    m_loaded = true;
    applyTheme(access);
    std::vector<std::string> values;
    if (const auto rows = access.getMarquee(marqueeLocation)) {
        const int column = rows->columnIndex("Value");
        for (const auto &row : rows->rows())
            values.push_back(column < 0 ? std::string() : vb::CStr(row[static_cast<std::size_t>(column)]));
    }
    marquee.setRows(values);
    DoMessages();
}

void frmFinalBalls::applyTheme(clsDataAccess &access)
{
    const auto theme = access.getActiveOptions();
    if (!theme || theme->RecordCount() == 0)
        return;
    const auto &row = theme->rows()[0];
    const auto value = [&](const char *name) -> platform::Variant {
        const int at = theme->columnIndex(name);
        return at < 0 ? platform::Variant() : row[static_cast<std::size_t>(at)];
    };
    // Each value that cannot be read leaves its part of the design; the others still apply.
    try {
        const QColor colour = themeColour(vb::CLng(value("ScrollBk")));
        paintBackground(this, colour);
        // The marquee and the captions are written in what stands out from the theme's ground:
        // black on a light one, white on the dark one most boards have.
        for (QLabel *label : {lblScroll, lblGame, lblClosed, lblClock, lblNxtGm})
            paintCaption(label, colour);
    } catch (const std::exception &) {
    }
    QFont font = m_layout.font(lblScroll);
    if (const auto bold = textBoolean(value("ScrollFontBold")))
        font.setBold(*bold);
    if (const auto italic = textBoolean(value("ScrollFontItalic")))
        font.setItalic(*italic);
    if (const std::string name = vb::Trim(vb::CStr(value("ScrollFont"))); !name.empty())
        font.setFamily(QString::fromStdString(name));
    try {
        if (const double size = vb::CDbl(value("ScrollFontSize")); size > 0)
            font.setPointSizeF(size);
    } catch (const std::exception &) {
    }
    m_layout.setFont(lblScroll, font);
}

void frmFinalBalls::setVisible(bool visible)
{
    // The board may have moved to its own monitor since this window was made: it takes the board's
    // place each time it is shown, not the size of whichever screen it was made on.
    const QWidget *board = m_mainGame ? m_mainGame->window() : nullptr;
    if (visible && board && board != this) {
        setGeometry(board->geometry()); // a place clears a full-screen state: the state comes second
        setWindowState(board->windowState() & Qt::WindowFullScreen);
    }
    QWidget::setVisible(visible);
}

void frmFinalBalls::resizeEvent(QResizeEvent *event)
{
    m_layout.apply(size());
    QWidget::resizeEvent(event);
}

void frmFinalBalls::setResultsGame(const std::string &game)
{
    m_resultsGame = game;
    showGame();
}

void frmFinalBalls::showGame()
{
    if (!m_resultsGame.empty())
        lblGame->setText(QStringLiteral("Game ") + QString::fromStdString(m_resultsGame));
    else if (m_mainGame)
        lblGame->setText(m_mainGame->text());
}

void frmFinalBalls::DoMessages()
{
    showGame();
    marquee.startNextLine();
    // Without lines nothing is typed: the timer would only wake the board for nothing.
    if (marquee.hasLines())
        Timer1->start();
    showMarquee();
}

void frmFinalBalls::Timer1_Timer()
{
    if (marquee.step())
        showGame();
    showMarquee();
}

void frmFinalBalls::showMarquee()
{
    const Qt::Alignment across = marquee.alignment() == Marquee::Alignment::Left    ? Qt::AlignLeft
                                 : marquee.alignment() == Marquee::Alignment::Right ? Qt::AlignRight
                                                                                    : Qt::AlignHCenter;
    lblScroll->setAlignment(across | Qt::AlignVCenter);
    lblScroll->setText(QString::fromStdString(marquee.text()));
}

} // namespace ballboard
