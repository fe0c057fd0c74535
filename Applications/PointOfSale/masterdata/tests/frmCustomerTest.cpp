/*
 * Drives the customer screen as an operator would, by filling fields, choosing a mode and clicking
 * buttons, then checks the messages, the focus and the keno_customer rows. Creation needs no id,
 * whereas finding, modifying and deleting work on the id in the combo box. Answers to message
 * boxes are queued before the click that opens them. Reading the messages also empties the list,
 * so each comparison covers only what was shown since the last one.
 */
#include "ScreenFixture.h"

#include <masterdata/frmCustomer.h>

#include <vb/Conversions.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using masterdata::frmCustomer;

class CustomerScreen : public ScreenFixture {
protected:
    // The apostrophes in last name and birthday make each save prove that quoted text survives.
    // The birthday is kept as free text and not turned into a date.
    static void fill(frmCustomer &screen, const char *first)
    {
        screen.txtFirstName->setText(first);
        screen.txtLastName->setText("O'Neil");
        screen.txtAddress->setText("1 Main St");
        screen.txtCity->setText("Reno");
        screen.txtState->setText("NV");
        screen.txtZipCode->setText("89501");
        screen.txtBirthday->setText("May '70");
    }
    // Joins the first names in id order, each closed by a semicolon, so an empty string means that
    // no customer is stored.
    std::string firstNames()
    {
        std::string names;
        const auto rows = db.query("SELECT FirstName FROM keno_customer ORDER BY custid");
        for (const auto &row : rows.rows())
            names += row[0].text() + ";";
        return names;
    }
};

TEST_F(CustomerScreen, CreateFindModifyAndDeleteACustomer)
{
    auto &screen = open<frmCustomer>();
    // The screen opens for a new customer, where there is no id to choose yet, so the id box is
    // hidden.
    EXPECT_TRUE(screen.cboCustomerId->isHidden());
    fill(screen, " Ann ");
    screen.cmdCreate->click();
    // The message repeats the name as typed, blanks included, while the stored name is trimmed to
    // "Ann".
    EXPECT_EQ(texts(), std::vector<std::string>{"Customer  Ann   O'Neil  has been created."});
    EXPECT_EQ(firstNames(), "Ann;");
    // The id is read back from the database because the screen's message does not mention it.
    const std::string id = vb::CStr(db.scalar("SELECT custid FROM keno_customer"));

    screen.optChange->click();
    EXPECT_EQ(entries(screen.cboCustomerId), std::vector<std::string>{id});
    // A leading blank before the id must not keep the customer from being found.
    screen.cboCustomerId->setEditText(QString::fromStdString(" " + id));
    screen.cmdFind->click();
    EXPECT_EQ(screen.txtLastName->text(), "O'Neil");
    EXPECT_EQ(screen.txtBirthday->text(), "May '70");
    screen.txtFirstName->setText("Anne");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Customer Anne  O'Neil  has been modified."});
    EXPECT_EQ(firstNames(), "Anne;");

    screen.optDelete->click();
    screen.cboCustomerId->setEditText(QString::fromStdString(id));
    // Queued ahead of the click, because the confirmation is asked while the click is still being
    // handled.
    script.answer(platform::vbYes);
    screen.cmdDelete->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"You are about to delete Customer " + id +
                                                     ".  Do you want to delete this Customer?",
                                                 id + " has been deleted"}));
    EXPECT_EQ(firstNames(), "");
}

TEST_F(CustomerScreen, AnIdThatIsNotANumberGetsTheButtonsOwnMessage)
{
    auto &screen = open<frmCustomer>();
    fill(screen, "Ann");
    screen.cmdCreate->click();
    // Drops the creation message, which would otherwise appear in the first comparison of the
    // loop.
    texts();
    screen.optChange->click();
    const struct {
        QRadioButton *mode;
        QPushButton *button;
        const char *message;
    } cases[] = {
        {screen.optChange, screen.cmdModify, "Please select a customer id."},
        {screen.optChange, screen.cmdFind, "Please select a Customer ID"},
        {screen.optDelete, screen.cmdDelete, "Please select a Customer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        c.mode->click();
        fill(screen, "Changed");
        // The text starts with a digit but is no number as a whole, so a check that stopped at the
        // leading 7 would let it through.
        screen.cboCustomerId->setEditText("7 or 1=1");
        // With a Yes waiting, only the id check can hold back the deletion. The single expected
        // message shows that the confirmation was not even asked.
        script.answer(platform::vbYes);
        c.button->click();
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(firstNames(), "Ann;");
    }
    // The mode is checked first by Modify, last by Delete.
    screen.optNew->click();
    screen.cmdModify->click();
    screen.cmdDelete->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Change Existing Customer radio button not set.",
                                                 "Please select a Customer"}));
}

TEST_F(CustomerScreen, AFailedCheckMovesTheFocusAndSavesNothing)
{
    auto &screen = open<frmCustomer>();
    fill(screen, "Ann");
    // At 26 characters this is one more than the limit of 25.
    screen.txtEmailAddress->setText(QString(26, 'e'));
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Please enter an Email Address of 25 characters or less."});
    EXPECT_EQ(screen.focusWidget(), screen.txtEmailAddress);
    EXPECT_EQ(firstNames(), "");
}

} // namespace
