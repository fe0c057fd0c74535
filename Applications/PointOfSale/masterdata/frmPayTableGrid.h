#pragma once

#include "MasterDataScreen.h"
#include "PayTableGrid.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTableView;

namespace masterdata {

class PayTableGridModel;

// The pay tables of the station's game location: one grid row per spots caught of a wager type and
// spot count. Create and Modify save the grid row by row through the pay-table store; Find loads a
// table; Delete removes one.
class frmPayTableGrid : public MasterDataScreen {
    Q_OBJECT
public:
    explicit frmPayTableGrid(QWidget *parent = nullptr);

    QComboBox *cboWagerType, *cboNumOfSpots;
    QCheckBox *chkProgressive;
    QRadioButton *optNew, *optChange, *optDelete;
    QTableView *TDBGrid1;
    QPushButton *cmdCreate, *cmdFind, *cmdDelete, *cmdModify;

    // The cells the grid shows (its data source).
    const PayTableGrid &gridCells() const { return m_cells; }

    // The grid's requests.
    PayTableGrid::Bookmark TDBGrid1_RelativeBookmark(const PayTableGrid::Bookmark &startLocation, long offset,
                                                     long &approximatePosition) const;
    platform::Variant TDBGrid1_CellRead(const PayTableGrid::Bookmark &bookmark, int col) const;
    void TDBGrid1_CellWrite(const PayTableGrid::Bookmark &bookmark, int col, const platform::Variant &value);

public slots:
    void Form_Load();
    void cboNumOfSpots_Click();
    void optNew_Click();
    void cmdCreate_Click();
    void cmdModify_Click();
    void cmdDelete_Click();
    void cmdFind_Click();

private:
    void LoadWagerTypes();
    void ResetScreen();
    void ClearGrid();
    void refreshGrid(int approximateRows);
    std::string wagerTypeCode() const;
    std::string spotCountText() const;
    // The wager type and spot count a save or delete works on; false after asking for the one missing.
    bool chosenTable(std::string &code, std::string &spots);
    // Create (true) or Modify (false) of the grid's rows.
    void saveRows(bool create);
    // False for an order-matters wager type whose grid has no in-order payout on its top row.
    bool inOrderPayoutGiven(const platform::Variant &specialType, const std::string &spots) const;

    PayTableGrid m_cells;
    PayTableGridModel *m_model;
};

} // namespace masterdata
