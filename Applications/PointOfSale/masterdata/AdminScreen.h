#pragma once

#include <QWidget>

#include <string>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace platform {
class ComError;
}

namespace masterdata {

// What the master-data screens share: the window placement, the title, the three navigation
// buttons at the foot (Game Manager, Writer Station, Exit) and the way a trapped failure is shown.
// A screen is one shared instance that its navigation unloads (closes and deletes).
class AdminScreen : public QWidget {
    Q_OBJECT
public:
    AdminScreen(const char *objectName, const char *caption, const char *title, QWidget *parent = nullptr);

    QPushButton *cmdGameManager, *cmdWriterStation, *cmdExit;

    // With two monitors the second screen, else maximised.
    void placeWindow();

public slots:
    void cmdGameManager_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();

protected:
    // Where a screen lays out its controls, between the title and the navigation row.
    QVBoxLayout *body() const { return m_body; }
    // A row of finger-sized buttons added to the body.
    QPushButton *addButton(QBoxLayout *row, const char *name, const char *caption);
    // The number (a blank before one that is not negative), one blank and the description.
    void showError(const platform::ComError &error);

    long lngErrNumber = 0;
    std::string strErrDescription;

private:
    void Unload();

    QVBoxLayout *m_body;
};

} // namespace masterdata
