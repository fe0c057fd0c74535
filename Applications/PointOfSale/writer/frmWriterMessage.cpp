/*
 * Builds a small notice dialog and brings it to the front over whatever window holds the input. A
 * caller sets the text of lblMessage first and then calls showInFront, which settles the modality,
 * fits the size to the text, finds the place and only then shows the window. Close hides the
 * dialog, so the same object serves the next notice.
 */
#include "frmWriterMessage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace writer {

frmWriterMessage::frmWriterMessage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmWriterMessage");
    setWindowTitle("WriterMessage");
    setStyleSheet("QWidget { font-size: 20pt; }");
    lblMessage = new QLabel(this);
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(600);
    cmdClose = new QPushButton("Close", this);
    cmdClose->setMinimumSize(160, 80);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignCenter);
}

void frmWriterMessage::showInFront()
{
    QWidget *holder = QApplication::activeModalWidget();
    // If the notice is itself the active modal window, this comes out as NonModal, but the tests
    // below then leave it visible with the modality it has.
    const Qt::WindowModality wanted = holder && holder != this ? Qt::ApplicationModal : Qt::NonModal;
    // A window takes its modality when it is shown.
    if (isVisible() && windowModality() != wanted && wanted == Qt::ApplicationModal)
        hide();
    if (!isVisible())
        setWindowModality(wanted);
    adjustSize();
    // Centred over the station's window, and kept on its screen.
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QRect place(QPoint(0, 0), frameGeometry().size());
    place.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : room.center());
    if (room.isValid()) {
        // Right and bottom are pulled in first, left and top last, so a notice larger than the
        // screen keeps its top left corner in view.
        place.moveRight(std::min(place.right(), room.right()));
        place.moveBottom(std::min(place.bottom(), room.bottom()));
        place.moveLeft(std::max(place.left(), room.left()));
        place.moveTop(std::max(place.top(), room.top()));
    }
    move(place.topLeft());
    show();
    raise();
    activateWindow();
}

} // namespace writer
