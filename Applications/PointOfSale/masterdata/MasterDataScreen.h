#pragma once

#include <core/screens/AdminScreen.h>

class QVBoxLayout;

namespace masterdata {

// The frame of the master-data screens: the title, the body where a screen lays out its controls
// and the navigation buttons at the foot, on the second screen of a two-monitor station. A screen
// is one shared instance that its navigation unloads (closes and deletes).
class MasterDataScreen : public core::AdminScreen {
    Q_OBJECT
public:
    MasterDataScreen(const char *objectName, const char *caption, const char *title, QWidget *parent = nullptr);

protected:
    // Where a screen lays out its controls, between the title and the navigation row.
    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
};

} // namespace masterdata
