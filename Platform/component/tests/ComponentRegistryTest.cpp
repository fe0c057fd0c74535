/*
 * Checks how calls by name reach C++ members: arguments arrive as Variants, are converted to each
 * parameter's type, and the result comes back as a Variant or a ComError. The suite setup
 * registers three local classes, which the tests then create by name. Typed mostly echoes its
 * argument, so a result shows the conversion alone, while Outer calls Inner to show how a nested
 * call shares a transaction. The counter g_memberCalls runs on across tests, so only its change
 * around a call means anything.
 */
#include <component/ComponentRegistry.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/Recordset.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using platform::ComError;
using platform::CreateObject;
using platform::ObjectContext;
using platform::Recordset;
using platform::TransactionAttribute;
using platform::Variant;
using platform::VariantList;

namespace {

int g_memberCalls = 0; // member bodies run, so a refused call can be seen to have run nothing

class Typed {
public:
    // The comma operator counts the call first and then yields v, so the converted argument comes
    // back untouched.
    std::int16_t AsInteger(std::int16_t v) { return ++g_memberCalls, v; }
    long AsLong(long v) { return ++g_memberCalls, v; }
    double AsDouble(double v) { return ++g_memberCalls, v; }
    std::string AsText(const std::string &v) { return ++g_memberCalls, v; }
    bool AsBoolean(bool v) { return ++g_memberCalls, v; }
    Variant AsVariant(const Variant &v) { return ++g_memberCalls, v; }
    Recordset AsRecordset(const Recordset &v) { return ++g_memberCalls, v; }
    // The factor is shown as tenths cut to a whole number, so 1.5 reads "15" and 2.0 reads "20".
    // The bars keep an empty title visible, as in "Ann||15".
    std::string Titled(const std::string &name, const std::string &title, double factor) const
    {
        ++g_memberCalls;
        return name + "|" + title + "|" + std::to_string(static_cast<int>(factor * 10));
    }
    // Neither this nor Recall counts in g_memberCalls, so a refusal test on them would prove
    // nothing without an increment here.
    void Remember(const std::string &text) { m_text = text; }
    std::string Recall() const { return m_text; }

private:
    std::string m_text;
};

// Two classes that call each other, as the ticket server calls the pay server inside its sale.
class Inner {
public:
    // The abort is told through the object context alone; the method itself still returns normally
    // with a text.
    std::string Abort()
    {
        ObjectContext::current()->SetAbort();
        return "-23";
    }
    // The argument is ignored; its 16-bit type is what matters, since it makes a text such as
    // "abc" fail before the body runs.
    std::string Number(std::int16_t) { return "0"; }
};

class Outer {
public:
    // A null argument means none was given and becomes an empty list, because Abort takes no
    // parameters and would be refused with one. An error from the inner call is turned into text,
    // so this method still ends normally and the test can read the number.
    std::string CallInner(const std::string &member, const Variant &argument)
    {
        auto inner = CreateObject("Test.Inner");
        try {
            return inner->call(member, argument.isNull() ? VariantList{} : VariantList{argument}).text();
        } catch (const ComError &e) {
            return "error " + std::to_string(e.number());
        }
    }
};

class ComponentRegistry : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Defaults belong to the last parameters: the null is for title and 1.5 for factor, while
        // name must be given.
        platform::registerClass<Typed>("Test.Typed", TransactionAttribute::NotSupported)
            .member("AsInteger", &Typed::AsInteger)
            .member("AsLong", &Typed::AsLong)
            .member("AsDouble", &Typed::AsDouble)
            .member("AsText", &Typed::AsText)
            .member("AsBoolean", &Typed::AsBoolean)
            .member("AsVariant", &Typed::AsVariant)
            .member("AsRecordset", &Typed::AsRecordset)
            .member("Titled", &Typed::Titled, {Variant(), Variant(1.5)})
            .member("Remember", &Typed::Remember)
            .member("Recall", &Typed::Recall);
        platform::registerClass<Inner>("Test.Inner", TransactionAttribute::Required)
            .member("Abort", &Inner::Abort)
            .member("Number", &Inner::Number);
        // With one optional argument, CallInner can be called with just a member name, as the
        // abort case does.
        platform::registerClass<Outer>("Test.Outer", TransactionAttribute::Required)
            .member("CallInner", &Outer::CallInner, platform::optionalArguments(1));
    }
};

} // namespace

TEST_F(ComponentRegistry, ConvertsArgumentsToTheMembersTypes)
{
    const Recordset rows({"Spot"}, {{Variant(7)}});
    // Null depends on where it lands: 0 for an integer, "" for a text, null for a Variant, and the
    // default for an optional parameter. The spellings of AsInteger show that member names ignore
    // case, and " 70000 " that blanks around a number are allowed.
    const struct {
        const char *member;
        VariantList args;
        Variant expected;
    } cases[] = {
        {"AsInteger", {"12"}, Variant(12)},
        {"asinteger", {2.5}, Variant(2)}, // a half goes to the even neighbour
        {"ASINTEGER", {3.5}, Variant(4)},
        {"AsInteger", {Variant()}, Variant(0)}, // not given
        {"AsLong", {" 70000 "}, Variant(70000)},
        {"AsDouble", {"1.25"}, Variant(1.25)},
        {"AsDouble", {Variant(3)}, Variant(3.0)},
        {"AsText", {15}, Variant("15")},
        {"AsText", {Variant()}, Variant("")},
        {"AsBoolean", {"True"}, Variant(true)},
        {"AsBoolean", {0}, Variant(false)},
        {"AsVariant", {Variant()}, Variant()},
        {"AsRecordset", {Variant(rows)}, Variant(rows)},
        {"Titled", {"Ann"}, Variant("Ann||15")}, // optional arguments left off take their defaults
        {"Titled", {"Ann", Variant(), 2.0}, Variant("Ann||20")},
        {"Titled", {"Ann", "Mrs", Variant()}, Variant("Ann|Mrs|15")},
        {"Remember", {"x"}, Variant()}, // no result
    };
    auto object = CreateObject("test.TYPED");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(object->call(c.member, c.args), c.expected);
    }
}

TEST_F(ComponentRegistry, RefusesBadCallsWithoutRunningTheMember)
{
    // Titled takes one to three arguments, so four are refused. AsText with no argument is an
    // error, although an explicit null is accepted as "". 40000 is a number but lies above 32767,
    // hence Overflow and not Type mismatch.
    const struct {
        const char *member;
        VariantList args;
        long number;
        const char *description;
    } cases[] = {
        {"NoSuchMember", {}, 438, "Object doesn't support this property or method"},
        {"AsText", {}, 450, "Wrong number of arguments or invalid property assignment"},
        {"Titled", {"Ann", "Mrs", 1.0, "extra"}, 450, "Wrong number of arguments or invalid property assignment"},
        {"AsInteger", {"abc"}, 13, "Type mismatch"},
        {"AsInteger", {40000}, 6, "Overflow"},
        {"AsRecordset", {"rows"}, 13, "Type mismatch"},
    };
    auto object = CreateObject("Test.Typed");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        const int callsBefore = g_memberCalls;
        try {
            object->call(c.member, c.args);
            // Does not end the test, so the remaining rows are still tried.
            ADD_FAILURE() << "the call must be refused";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), c.description);
        }
        // Stands after the try block so that it is checked whether or not the call raised.
        EXPECT_EQ(g_memberCalls, callsBefore);
    }
}

TEST_F(ComponentRegistry, AnUnregisteredClassCannotBeCreated)
{
    try {
        CreateObject("Test.Missing");
        FAIL() << "creation must fail";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_EQ(e.description(), "ActiveX component can't create object");
    }
}

TEST_F(ComponentRegistry, AnInProcessObjectKeepsItsStateBetweenCalls)
{
    auto object = CreateObject("Test.Typed", "LOCALHOST");
    object->call("Remember", {"connected"});
    EXPECT_EQ(object->call("Recall"), Variant("connected"));
    // A second object of the same class starts with its own empty text, so the state belongs to
    // the object and not to the class.
    EXPECT_EQ(CreateObject("Test.Typed")->call("Recall"), Variant(""));
}

TEST_F(ComponentRegistry, AClassCreatedDuringACallJoinsItsTransaction)
{
    auto outer = CreateObject("Test.Outer");
    // The inner abort dooms the outer call's transaction, which then cannot end as a success.
    try {
        // Inner joins the transaction begun for this call, so its SetAbort reaches the outer one.
        // Whatever text CallInner returns is lost, and the caller gets kContextAborted instead.
        outer->call("CallInner", {"Abort"});
        FAIL() << "the outer call must learn that its transaction aborted";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), platform::kContextAborted);
    }
    // A call refused for its arguments never ran, so it dooms nothing.
    EXPECT_EQ(outer->call("CallInner", {"Number", "abc"}), Variant("error 13"));
}
