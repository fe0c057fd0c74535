// The writer form's board messages: the listener for the site's board-message texts, the local
// link a display board of this PC reads, the Vexa keno board, and what each message code does on
// the station. The framing and the sender check live in BoardMessagePort and KenoBoardOutput.
#include "frmWriter.h"

#include "BoardMessagePort.h"
#include "KenoBoardOutput.h"

#include <composition/NumberGrid.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/screens/KeypadGlobals.h>
#include <core/LocalLink.h>
#include <core/StationAddress.h>
#include <core/Timing.h>
#include <core/screens/WriterGlobals.h>
#include <core/modINIRdWr.h>
#include <component/ComError.h>
#include <engine/EngineSettings.h>
#include <printing/BallDrawLayouts.h>
#include <serial/SerialPort.h>
#include <Spokewire/BoardLink.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>

#include <syslog.h>

namespace writer {

// Runs after the configuration was read, since it looks at m_config. The TCP listener and the
// local link are made on the first call and kept; the engine's hook and the keno board are set up
// again on every call, so a repeated load picks up a changed terminal row.
void frmWriter::startBoardMessages()
{
    if (!m_boardPort) {
        const auto linkKey = spokewire::siteLinkKey();
        // A missing key is only logged; the listener is still made and gets the empty key.
        if (!linkKey)
            syslog(LOG_ERR, "writer board messages: BallBoard.ini names no SiteKey, no board message is taken");
        // The sender addresses are read once, here, and held by the callback. A changed list
        // therefore takes effect only when a new port object is made, which means a new start of
        // the form. Passing this as the parent leaves the deletion to Qt.
        m_boardPort = new BoardMessagePort(
            [senders = spokewire::siteSenderAddresses()](const std::string &address) {
                return spokewire::isSiteSender(address, senders);
            },
            linkKey, this);
        connect(m_boardPort, &BoardMessagePort::textArrived, this, &frmWriter::dsSocket2_Receive);
        // The address of the station's own row, where the relays connect: a PC that holds another
        // receiver of the site's board messages gives each its own address.
        const std::string ini = core::iniFile().string();
        const std::string port = core::ReadIniValue(ini, "General", "BoardMessagePort", "2700");
        const std::string address = core::boardMessageAddress(core::g_strIPAddress);
        // An empty address means listening on every address. A text that cannot be parsed gives a
        // null QHostAddress, which the test below catches before listen is tried, so the reason
        // shown is the bad address and not a socket error.
        const QHostAddress where = address.empty() ? QHostAddress(QHostAddress::Any)
                                                   : QHostAddress(QString::fromStdString(address));
        if (where.isNull() || !m_boardPort->listen(static_cast<quint16>(vb::Val(port)), where)) {
            const std::string why = where.isNull() ? "BoardMessageAddress " + address + " is no address"
                                                   : m_boardPort->errorString().toStdString();
            syslog(LOG_ERR, "writer board messages: cannot listen on TCP port %s: %s", port.c_str(), why.c_str());
            // The station carries on after this message: selling does not depend on the listener,
            // so the writer is told what will be missing.
            platform::MsgBox("The writer station cannot receive board messages on TCP port " + port + " of " +
                             (address.empty() ? std::string("every address") : address) + " (" + why +
                             ").  The game clock and the game messages will not show.  Where two stations run "
                             "on one PC, give each an address of its own: StationAddress in its BallBoard.ini, "
                             "the same as the IPAddress of its station row (127.0.0.2 for the second station "
                             "of a PC with one network card).");
        }
        // The link is created in the same guarded block as the port, and txtDDE_Change uses it
        // without a check, so txtDDE must not change before this has run.
        m_localLink = new LocalLinkSource(this);
        if (!m_localLink->listen(core::LocalLinkName("drawhall|LinkTopic", "txtDDE")))
            syslog(LOG_ERR, "writer local link: cannot offer the board-message box to a display board");
    }
    // A standalone station with two monitors has no relay: its own game engine writes here.
    engine::stationSettings().localLink = [this](const std::string &text) { txtDDE->setText(QString::fromStdString(text)); };

    // The earlier board object is destroyed before another is made. A station whose row has no
    // vexaBoard ends up with a null pointer, which the "KB" message tests for.
    m_kenoBoard.reset();
    if (m_config->terminal.vexaBoard) {
        m_kenoBoard = std::make_unique<KenoBoardOutput>(
            core::ReadIniValue(core::iniFile().string(), "General", "WriterVexaPort", "1"));
        // The probe only leads to a warning. The object is kept after an invalid port, so later
        // "KB" messages are still handed to it.
        if (m_kenoBoard->probe() == platform::kSerialInvalidPort)
            platform::MsgBox("The station is configured to send messages to a Vexa Keno Board.   The device is not "
                             "connected to comm port " + m_kenoBoard->portValue() + ".");
    }
}

// Passes each new text of the box on to the display board. Qt emits textChanged only when the text
// differs, so setting an identical text neither publishes it again nor, on a standalone station,
// acts on it again.
void frmWriter::txtDDE_Change()
{
    m_localLink->publish(txtDDE->text().toStdString());
    // This cannot loop: the call happens only when g_strStandalone is "Y", and dsSocket2_Receive
    // writes to txtDDE only when it is "N".
    if (core::g_strStandalone == "Y" && core::g_intNumOfMonitors == 2)
        dsSocket2_Receive(txtDDE->text().toStdString());
}

// Splits one message at its semicolons and acts on the code in the first field. An unknown code
// does nothing, and a ComError raised on the way, by a short message for example, ends in a
// message box.
void frmWriter::dsSocket2_Receive(const std::string &received)
{
    try {
        // A standalone station gets its text from its own engine, in the clear; a text from the
        // relay has to be deciphered first.
        const std::string text = core::g_strStandalone == "Y" ? received : spokewire::decipherBoardText(received);
        std::vector<std::string> fields;
        // Empty fields are kept, so positions stay fixed: "GC;12;13" gives three fields and "TM;"
        // gives "TM" and an empty one. Even an empty text yields one field, which is why fields[0]
        // below needs no check.
        for (std::size_t start = 0;;) {
            const std::size_t semicolon = text.find(';', start);
            fields.push_back(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        // With a relay and two monitors the deciphered text goes into the box, and its change
        // signal publishes it to the display board.
        if (core::g_strStandalone == "N" && core::g_intNumOfMonitors == 2)
            txtDDE->setText(QString::fromStdString(text));
        // A message with too few fields raises error 9 here, which the catch block shows, instead
        // of reading past the end of the vector.
        const auto field = [&fields](std::size_t index) -> const std::string & {
            if (index >= fields.size())
                throw platform::ComError(9, "frmWriter", "Subscript out of range");
            return fields[index];
        };
        // The sender writes "~" for an empty value; the fields passed through this helper turn it
        // back.
        const auto orEmpty = [](const std::string &value) { return value == "~" ? std::string() : value; };
        const std::string &code = fields[0];
        if (code == "TM") {
            lblClock->setText(QString::fromStdString(orEmpty(field(1))));
            QCoreApplication::processEvents();
        } else if (code == "GC") {
            // The text is replaced on every terminal type, but the notice comes to the front only
            // where the type is "S".
            writerMessage->lblMessage->setText(QString::fromStdString(
                "Game " + field(1) + " is now closed.  You are now writing tickets for game " + field(2) + "."));
            if (core::g_strTerminalType == "S")
                writerMessage->showInFront();
        } else if (code == "EB") {
            platform::MsgBox("Game " + orEmpty(field(1)) + " is now being edited.");
        } else if (code == "KB") {
            if (m_kenoBoard)
                m_kenoBoard->SendKBToSerialBoard(field(1));
        } else if (code == "VG") {
            // The remainder wraps the game number into 0 to g_intGameRange: with a range of 999,
            // game 1005 is printed as 5 and game 1000 as 0.
            const long displayed = static_cast<long>(vb::Val(field(2))) % (core::g_intGameRange + 1L);
            // The message names one terminal, and the other stations ignore it. The named one
            // prints two copies, letting events run and waiting a second after each; a ComError
            // from the first copy skips the second.
            if (vb::Trim(field(1)) == vb::Trim(core::g_strTerminalNum))
                for (int copy = 0; copy < 2; ++copy) {
                    printBallDraw(std::to_string(displayed));
                    QCoreApplication::processEvents();
                    core::WaitSecs(1);
                }
        }
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
}

// The clock text on the slip is whatever the last "TM" message put on lblClock. stationSetup needs
// the loaded ticket, so this must not run before the composition exists.
void frmWriter::printBallDraw(const std::string &gameNumber)
{
    printing::BallDrawContext context;
    context.clockText = lblClock->text().toStdString();
    context.gameLocation = core::g_strGameLocation;
    context.numberOfBalls = core::g_intNumberOfBalls;
    context.ballsDrawnPerGame = core::g_intBallsDrawnPerGame;
    const auto outcome = printing::printBallDraw(printing::languageOf(core::g_strPrinterParameter), stationSetup(), context,
                                                 gameNumber, "Y", m_intPrinterPaidDelay);
    composition::showMessages(outcome.messages);
}

} // namespace writer
