#pragma once

#include "KeypadRules.h"

#include <QDialog>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class KeypadActions;

// The touch keypad of the main program. A caller sets g_dblCalcMode and a prompt and shows it
// modally; Enter checks the entry for the mode and performs the mode's action through
// KeypadActions. Some modes keep it up for the next entry (ticket after ticket, the second game of
// a range); the others hide it.
class frmCalculator : public QDialog {
    Q_OBJECT
public:
    explicit frmCalculator(KeypadActions &actions, QWidget *parent = nullptr);
    ~frmCalculator() override;

    // The program's one keypad. It is loaded on first use and again after Hide unloaded it, so
    // set g_dblCalcMode before asking for it: loading fills the entry for the ticket modes.
    static void setDefaultInstance(frmCalculator *keypad);
    static frmCalculator &defaultInstance();
    static bool hasDefaultInstance();
    // The whole calling protocol: mode, prompt, empty entry, modal show.
    static void Ask(double calcMode, const std::string &prompt);

    QLineEdit *txtInput;
    QLabel *lblMessage;
    std::array<QPushButton *, 10> cmdNumPad;
    QPushButton *cmdDecimal;
    QPushButton *cmdSpace;
    QPushButton *cmdBackSpace;
    QPushButton *cmdClear;
    QPushButton *cmdEnter;
    QPushButton *cmdHide;

    bool isLoaded() const { return m_loaded; }
    // The size it opens at: keys a finger wide, the prompt and the entry read at arm's length. A
    // caller that places it may make it smaller, down to its minimum size hint.
    static QSize standardSize() { return {620, 700}; }

public slots:
    void Form_Load();
    void cmdNumPad_Click(int Index);
    void cmdDecimal_Click();
    void cmdSpace_Click();
    void cmdBackSpace_Click();
    void cmdClear_Click();
    void cmdEnter_Click();
    void cmdHide_Click();
    // A key typed into the entry; set to 0 when the keypad takes it instead.
    void txtInput_KeyPress(int &KeyAscii);
    // Escape or the window's close button.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome { Done, Stay };

    Outcome perform(int mode, const std::string &input);
    Outcome priceRow(int row, const std::string &trimmed);
    Outcome numberOfGames(const std::string &trimmed);
    Outcome quickPickGroups(const std::string &trimmed);
    Outcome quickPick(const std::string &trimmed);
    Outcome replay(const std::string &trimmed);
    Outcome recall(const std::string &trimmed);
    Outcome amountForRows(const std::string &trimmed);
    Outcome ballDraw(const std::string &trimmed);
    Outcome firstGame(const std::string &trimmed);
    Outcome lastGame(const std::string &trimmed);
    Outcome quickPickOneGroup(const std::string &trimmed);
    Outcome specialPrice(const std::string &trimmed);
    Outcome autoDrawGames(const std::string &input);
    Outcome noReadBall(const std::string &input);
    Outcome refuse(const KeypadRefusal &refusal);
    void finishEntry();
    void hideAndRepaint();
    void Unload();
    std::string input() const;

    KeypadActions &m_actions;
    bool m_loaded = false;

    std::optional<std::int16_t> m_vQuickPickGroups; // only the one-group quick pick sets it
    std::int16_t m_intQuickPickCount = 0;
    std::int16_t m_intInputLength = 0;
    int m_intFirstGame = 0; // advanced in place while a range prints
    std::int16_t m_intLastGame = 0;
    std::int16_t m_intLoopIndex = 0;
    std::int16_t m_fRangeDone = 0;
};

} // namespace core
