/*
 * Builds the common frame in the constructor, leaving an empty body layout that the derived screen
 * fills afterwards.
 */
#include "MasterDataScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata {

MasterDataScreen::MasterDataScreen(const char *objectName, const char *caption, const char *title, QWidget *parent)
    : core::AdminScreen(TwoMonitorPlacement::SecondScreen, parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Closing deletes the screen, so whoever keeps a pointer must notice it, as the QPointer in
    // MasterDataForms.cpp does.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("QPushButton { font-size: 14pt; min-width: 150px; min-height: 56px; }"
                  "QLineEdit, QComboBox { font-size: 14pt; min-height: 40px; }"
                  "QLabel, QCheckBox, QRadioButton { font-size: 13pt; }");
    auto *layout = new QVBoxLayout(this);
    auto *lblTitle = new QLabel(title, this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setStyleSheet("font-family: 'MS Sans Serif'; font-size: 24pt; font-weight: bold;");
    layout->addWidget(lblTitle);
    m_body = new QVBoxLayout;
    // The stretch of 1 hands spare height to the body, while the navigation row keeps its own
    // height.
    layout->addLayout(m_body, 1);
    auto *navigation = new QHBoxLayout;
    layout->addLayout(navigation);
    addNavigation(navigation);
}

} // namespace masterdata
