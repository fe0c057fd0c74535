#include "frmNoRead.h"

#include "BoardPictures.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace ballboard {

namespace {

QLabel *label(QWidget *parent, const char *text, QRect where, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(where);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

} // namespace

frmNoRead::frmNoRead(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("No Read Message"));
    QFont font(QStringLiteral("Arial"), 36, QFont::Bold);
    setFont(font);
    setFixedSize(9375 / kTwipsPerPixel, 7980 / kTwipsPerPixel);
    lblTitle = label(this, "Ball Draw Error", twips(600, 360, 6500, 1815), Qt::AlignHCenter);
    Label1 = label(this, " Message", twips(600, 2280, 6500, 1815), Qt::AlignHCenter);
    // "Ball Number:" and "Was the " reach as far as the texts beside them allow, so that they show
    // whole on a display whose glyphs run a little wider.
    lblBallNumber = label(this, "Ball Number:", twips(600, 4320, 5505, 1095));
    lblBallNumberDisplay = label(this, "", twips(6120, 4320, 2415, 1095));
    lblMessage3 = label(this, "Was the ", twips(600, 5640, 3465, 1095));
    lblMessage4 = label(this, "", twips(4080, 5640, 10335, 1095));
    Label2 = label(this, "Number Selected ", twips(480, 6960, 13935, 1095));
}

frmOptions::frmOptions(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Options"));
    // Placed by hand for this font: the desktop's font size would outgrow the places.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 9));
    setFixedSize(8145 / kTwipsPerPixel, 5100 / kTwipsPerPixel);
    auto *SSTab1 = new QTabWidget(this);
    SSTab1->setGeometry(twips(120, 120, 7900, 4440));
    auto *files = new QWidget;
    SSTab1->addTab(files, QStringLiteral("File Locations"));
    SSTab1->addTab(new QWidget, QStringLiteral("Tab 1"));
    SSTab1->addTab(new QWidget, QStringLiteral("Tab 2"));
    auto *Frame1 = new QGroupBox(QStringLiteral("Image Locations"), files);
    Frame1->setGeometry(twips(360, 360, 7215, 1935));
    // The labels reach to their text boxes: "Secondary Group:" needs all of it.
    label(Frame1, "Primary Group:", twips(120, 480, 1665, 315));
    (new QLineEdit(QStringLiteral("Text1"), Frame1))->setGeometry(twips(1800, 480, 4815, 315));
    (new QPushButton(QStringLiteral("..."), Frame1))->setGeometry(twips(6720, 480, 375, 315));
    label(Frame1, "Secondary Group:", twips(120, 840, 1665, 315));
    (new QLineEdit(QStringLiteral("Text2"), Frame1))->setGeometry(twips(1800, 840, 4815, 315));
    (new QPushButton(QStringLiteral("..."), Frame1))->setGeometry(twips(6720, 840, 375, 315));
    (new QPushButton(QStringLiteral("Change"), Frame1))->setGeometry(twips(5280, 1440, 1335, 375));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setGeometry(twips(6720, 4680, 1215, 375));
    connect(cmdClose, &QPushButton::clicked, this, &frmOptions::cmdClose_Click);
}

void frmOptions::cmdClose_Click() { close(); }

} // namespace ballboard
