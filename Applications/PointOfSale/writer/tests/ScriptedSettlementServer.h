#pragma once

// A stand-in for the ticket server "Quillmark.clsTicketCreate" that answers every settling member
// with the text a test sets, enciphered under the location as the real one does (the approval's
// answer plain), and records which members were called. For the codes the real server is hard to
// drive to.

#include <component/ComponentRegistry.h>
#include <core/security/CryptAll.h>

#include <string>
#include <vector>

namespace writertest {

struct ScriptedSettlementServer {
    using V = platform::Variant;

    static std::string &answer()
    {
        static std::string text;
        return text;
    }
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }

    std::string reply(const char *member, bool enciphered = true)
    {
        calls().push_back(member);
        core::CryptAll crypt;
        return enciphered ? crypt.Encrypt(answer(), "A1") : answer();
    }
    std::string paid_ticket(V, V, V, V, V, V, V, V, V, V, V, V) { return reply("paid_ticket"); }
    std::string void_ticket(V, V, V, V, V, V, V, V, V, V) { return reply("void_ticket"); }
    std::string replay_ticket(V, V, V, V, V, V, V) { return reply("replay_ticket"); }
    std::string recall_ticket(V, V, V, V, V, V, V) { return reply("recall_ticket"); }
    std::string recall_preprogram_ticket(V, V) { return reply("recall_preprogram_ticket"); }
    std::string gmauthorize_ticket(V, V, V, V, V) { return reply("gmauthorize_ticket", false); }
};

inline void registerScriptedSettlementServer()
{
    ScriptedSettlementServer::answer().clear();
    ScriptedSettlementServer::calls().clear();
    platform::registerClass<ScriptedSettlementServer>("Quillmark.clsTicketCreate", platform::TransactionAttribute::NotSupported)
        .member("paid_ticket", &ScriptedSettlementServer::paid_ticket, platform::optionalArguments(3))
        .member("void_ticket", &ScriptedSettlementServer::void_ticket)
        .member("replay_ticket", &ScriptedSettlementServer::replay_ticket)
        .member("recall_ticket", &ScriptedSettlementServer::recall_ticket, platform::optionalArguments(4))
        .member("recall_preprogram_ticket", &ScriptedSettlementServer::recall_preprogram_ticket)
        .member("gmauthorize_ticket", &ScriptedSettlementServer::gmauthorize_ticket);
}

} // namespace writertest
