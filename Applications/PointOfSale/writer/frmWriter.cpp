#include "frmWriter.h"

#include <core/Globals.h>
#include <core/frmChangePassword.h>
#include <core/frmMainMenu.h>
#include <ui/MsgBox.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace writer {

frmWriter::frmWriter(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("frmWriter");
    setWindowTitle("Keno Writer Station");
    setStyleSheet("QWidget { font-size: 22pt; } QMenuBar, QMenu { font-size: 20pt; }");

    QMenu *administration = menuBar()->addMenu("&Administration");
    mnuAdministrationChangePassword = administration->addAction("Change &Password");
    connect(mnuAdministrationChangePassword, &QAction::triggered, this,
            &frmWriter::mnuAdministrationChangePassword_Click);

    auto *central = new QWidget(this);
    lblStation = new QLabel(central);
    lblStation->setAlignment(Qt::AlignCenter);
    cmdExit = new QPushButton("Exit", central);
    cmdExit->setMinimumSize(200, 100);
    connect(cmdExit, &QPushButton::clicked, this, &frmWriter::cmdExit_Click);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(lblStation, 1);
    layout->addWidget(cmdExit, 0, Qt::AlignRight | Qt::AlignBottom);
    setCentralWidget(central);
    resize(1024, 768);
}

void frmWriter::Show()
{
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    show();
    raise();
    activateWindow();
}

void frmWriter::Form_Load()
{
    lblStation->setText(QString::fromStdString("Location " + core::g_strGameLocation + "\nTerminal " +
                                               core::g_strTerminalNum + "\nWriter " + core::g_strLogId));
}

void frmWriter::mnuAdministrationChangePassword_Click()
{
    core::frmChangePassword form(this);
    platform::ShowModal(form);
}

void frmWriter::cmdExit_Click()
{
    if (core::LogOutAndEnd())
        hide();
}

void frmWriter::closeEvent(QCloseEvent *event)
{
    if (core::programEnding())
        event->accept();
    else
        event->ignore();
}

} // namespace writer
