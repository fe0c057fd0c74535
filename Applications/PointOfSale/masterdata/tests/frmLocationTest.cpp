/*
 * Takes the location screen through creating, finding, modifying and deleting a location, and
 * checks messages, focus and the keno_terminal_location rows. The editable name box doubles as
 * input and as the list of stored locations, which is reloaded after changes. Opening the screen
 * on an empty table already produces a message, so tests must read it before comparing later ones.
 */
#include "ScreenFixture.h"

#include <masterdata/frmLocation.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

using masterdata::frmLocation;

class LocationScreen : public ScreenFixture {
protected:
    // The phone is two blanks and the zip code holds letters; both pass the screen's checks. Tests
    // that need a failing field change it after this call or pass another city.
    static void fill(frmLocation &screen, const char *name, const char *city = "Reno")
    {
        screen.cboLocationName->setEditText(name);
        screen.txtAddress->setText("1 O'Hara St");
        screen.txtCity->setText(city);
        screen.txtState->setText("NV");
        screen.txtZipCode->setText("ABC");
        screen.txtPhone->setText("  ");
        screen.txtContactName->setText("Pat");
    }
};

TEST_F(LocationScreen, CreateFindModifyAndDeleteALocation)
{
    auto &screen = open<frmLocation>();
    EXPECT_EQ(texts(), std::vector<std::string>{"No records found"});

    fill(screen, " Joe's Bar ");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Location  Joe's Bar  has been created."});
    EXPECT_EQ(entries(screen.cboLocationName), std::vector<std::string>{"Joe's Bar"});
    // A successful creation clears the fields, which is why the form is filled again before the
    // second attempt.
    EXPECT_EQ(screen.txtAddress->text(), "");
    EXPECT_EQ(db.scalar("SELECT LocationAddress FROM keno_terminal_location WHERE LocationName = 'Joe''s Bar'").text(),
              "1 O'Hara St");
    EXPECT_EQ(db.scalar("SELECT Phone FROM keno_terminal_location").text(), "");

    // The same name without its surrounding blanks collides with the stored one, since the first
    // creation saved it trimmed.
    fill(screen, "Joe's Bar");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Location Creation Failed.  Does the Location already exist?"});

    screen.cboLocationName->setEditText("  Joe's Bar ");
    screen.cmdFind->click();
    EXPECT_TRUE(texts().empty());
    // Find replaces the padded entry with the stored spelling of the name.
    EXPECT_EQ(screen.cboLocationName->currentText(), "Joe's Bar");
    EXPECT_EQ(screen.txtCity->text(), "Reno");
    EXPECT_EQ(screen.focusWidget(), screen.cboLocationName);

    // The blank phone was stored empty: an empty phone is refused until one is typed.
    screen.txtCity->setText("Elko");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Please enter a Phone number of 12 characters or less."});
    screen.txtPhone->setText("775-555-0100");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Location Joe's Bar has been updated."});
    EXPECT_EQ(db.scalar("SELECT City FROM keno_terminal_location").text(), "Elko");
    // Refilling also puts the two blanks back into the phone, which pass the check that an empty
    // phone fails. The update thus gets as far as the database and fails there because no location
    // has this name.
    fill(screen, "Nowhere");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Update Failed"});

    screen.cboLocationName->setEditText("Joe's Bar");
    // The No must leave the location in place: the second click asks the same question again, and
    // only that one leads to the deletion message.
    script.answer(platform::vbNo);
    screen.cmdDelete->click();
    script.answer(platform::vbYes);
    screen.cmdDelete->click();
    // The last message comes from reloading the list, which is empty once the only location is
    // gone.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "You are about to delete Location Joe's Bar.  Do you want to delete this Location?",
                           "You are about to delete Location Joe's Bar.  Do you want to delete this Location?",
                           "Joe's Bar has been deleted", "No records found"}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_terminal_location").integer(), 0);
}

TEST_F(LocationScreen, AFailedCheckMovesTheFocusAndSavesNothing)
{
    auto &screen = open<frmLocation>();
    texts();
    // The form is still empty here, and the name is the only field reported, so checking stops at
    // the first failure.
    screen.cmdCreate->click();
    // The city has 21 characters, too many for the field, while the name and address before it are
    // valid.
    fill(screen, "Bar", "Twenty-one characters");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Please enter a location name of less than 30 chararcters.",
                                                 "Please enter a City of less than 20 characters."}));
    EXPECT_EQ(screen.focusWidget(), screen.txtCity);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_terminal_location").integer(), 0);
}

} // namespace
