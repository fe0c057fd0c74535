/*
 * Makes the console's devices through a replaceable factory, falling back to a do-nothing set when
 * no factory is held.
 */
#include "ConsoleDevices.h"

#include <utility>

namespace balldraw {

namespace {

class NoDevices final : public ConsoleDevices {
public:
    void SendClosedGameNumberToBoard() override {}
    void SendNextGameNumberToBoard() override {}
    void SendOpenGameNumberToBoard() override {}
    void SendLastGameToBoard() override {}
    void ResendLastGameToBoard() override {}
    void StartBlowerDraw() override {}
    void OpenBlowerPort() override {}
    void ReopenBlowerPort() override {}
    void DumpWheel() override {}
    void MSComm1_OnComm() override {}
    void mnuStartBallBlower_Click() override {}
    void BlowerPanelOff() override {}
    void BlowerPanelClose() override {}
    void AkvBallDraw(int, int) override {}
};

ConsoleDevicesFactory &factory()
{
    // Built on the first call, so a factory can be set even while other statics are still being
    // initialised.
    static ConsoleDevicesFactory instance;
    return instance;
}

} // namespace

void setConsoleDevicesFactory(ConsoleDevicesFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ConsoleDevices> createConsoleDevices(ConsoleHost &host)
{
    // An empty function tests false. The factory is read at each creation, so a later change
    // reaches only consoles made afterwards.
    if (factory())
        return factory()(host);
    return std::make_unique<NoDevices>();
}

} // namespace balldraw
