// A host calls every operation by its position in the interface's table, so the positions of the
// operations that the component implements or calls are checked here against the positions the
// host documents, from the same declarations the component is compiled with.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// A pointer to a virtual member function holds 1 + the byte offset of its table entry (the common
// C++ ABI used by both of our compilers), so the entry's index can be read back from it.
template <class F> std::ptrdiff_t Slot(F member) {
    // The two words of such a member pointer. Only the first is used; the second, the adjustment
    // of the object pointer, does not affect the index.
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    // Stops the build where a member pointer has another size, since the copy below would then
    // read the wrong bytes.
    static_assert(sizeof(member) == sizeof(representation));
    std::memcpy(&representation, &member, sizeof(member));
    // With 8-byte pointers the entry at index 7 lies at byte 56 and is held as 57, and (57 - 1) /
    // 8 gives 7 again. With 4-byte pointers it is held as 29, and 28 / 4 gives the same 7.
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

// The slot is what the compiled declarations yield and the position is the number the host
// documents, counted from 0. IUnknown takes 0 to 2 and IDispatch 3 to 6, so the first operation of
// an interface derived directly from IDispatch is at 7.
struct Case {
    const char* operation;
    std::ptrdiff_t slot;
    std::ptrdiff_t position;
};

// Builds the printed name from the same tokens that select the function, for example
// "IUnknown::AddRef", so label and check cannot drift apart. The operation must not be overloaded,
// or the type of its address could not be deduced.
#define POSITION(iface, op, pos)                                                                             \
    Case {                                                                                                   \
#iface "::" #op, Slot(&iface::op), pos                                                               \
    }

TEST(InterfacePositions, MatchTheHostsDocumentedPositions) {
    const Case cases[] = {
        POSITION(IUnknown, AddRef, 1),
        POSITION(IDispatch, GetTypeInfoCount, 3),
        POSITION(IDispatch, Invoke, 6),

        POSITION(ITarqBank, get_Name, 7),
        POSITION(ITarqBank, get_Services, 8),
        POSITION(ITarqBank, get_Version, 9),
        POSITION(ITarqBank, Configure, 10),
        POSITION(IBank, Configure, 10),

        POSITION(ITarqBankService, get_Name, 7),
        POSITION(ITarqBankService, get_Status, 8),
        POSITION(ITarqBankService, put_Status, 9),
        POSITION(ITarqBankService, Reserved1, 10),
        POSITION(ITarqBankService, Reserved2, 11),
        POSITION(ITarqBankPaymentService, GetStatusText, 12),
        POSITION(ITarqBankPaymentService, ExportPayments, 13),
        POSITION(ITarqBankStatementService, GetStatusText, 12),
        POSITION(ITarqBankStatementService, ImportStatement, 13),
        POSITION(IBankPaymentService, ExportPayments, 13),
        POSITION(IBankStatementService, ImportStatement, 13),

        POSITION(ITarqBankServices, get_Item, 7),
        POSITION(ITarqBankServices, get_Count, 8),
        POSITION(ITarqBankServices, get__NewEnum, 9),
        POSITION(IBankServices, get__NewEnum, 9),

        POSITION(ITarqBankConfiguration, ConfigureBank, 7),
        POSITION(ITarqBankConfiguration, GetStatementFileSettings, 8),
        POSITION(ITarqBankConfiguration, GetPaymentFileSettings, 9),

        POSITION(IPaymentBatch, Item, 7),
        POSITION(IPaymentBatch, Count, 8),
        POSITION(IBankAccount, AccountDetails, 7),
        POSITION(IBankAccountDetails, SortCode, 7),
        POSITION(IBankAccountDetails, AccountNumber, 11),

        POSITION(IPaymentItem, Amount, 7),
        POSITION(IPaymentItem, PayerSortCode, 11),
        POSITION(IPaymentItem, PayerAccountNumber, 13),
        POSITION(IPaymentItem, PayerAccountName, 15),
        POSITION(IPaymentItem, PayeeBacsReference, 19),
        POSITION(IPaymentItem, PayeeSortCode, 21),
        POSITION(IPaymentItem, PayeeAccountNumber, 23),
        POSITION(IPaymentItem, PayeeAccountName, 25),
        POSITION(IPaymentItem, PayeeRollNumber, 27),
        POSITION(IPaymentItem, Details, 31),
        POSITION(IPaymentItem, SetStatus, 38),
        POSITION(IPaymentItemRti, SetStatus, 38),
        POSITION(IPaymentItemRti, RtiReference, 41),
        POSITION(IPaymentItemRti, UsesRti, 43),

        POSITION(IStatementFileDialog, Show, 7),
        POSITION(IStatementFileDialog, FileName, 10),
        POSITION(IStatementFileDialog, Cancelled, 11),

        POSITION(IBankStatement, AddTransaction, 9),
        POSITION(IBankStatement, BeginImport, 10),
        POSITION(IBankStatement, SetBalance, 13),

        POSITION(IStatementTransaction, SetId, 9),
        POSITION(IStatementTransaction, SetDate, 11),
        POSITION(IStatementTransaction, SetReference, 13),
        POSITION(IStatementTransaction, SetIsCredit, 17),
        POSITION(IStatementTransaction, SetDescription, 37),
        POSITION(IStatementTransaction, SetAmount, 43),
    };
    // All the cases are compared even after a failure. An operation inserted into or dropped from
    // an interface moves the ones after it, and the list of failures then shows where the shift
    // begins.
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot, c.position) << c.operation;
    }
}

TEST(InterfacePositions, StatementFileSettingsLeavesTheHost400BytesAfterTheCallback) {
    // That is 408 bytes with 8-byte pointers and 404 with 4-byte ones. Padding added by the
    // compiler, or a member of another size, would change the sum.
    EXPECT_EQ(sizeof(StatementFileSettings), sizeof(void*) + 400);
    // The host's part has to begin directly after the one pointer. Together with the total size
    // this leaves exactly 400 bytes from its start to the end of the structure.
    EXPECT_EQ(offsetof(StatementFileSettings, hostSettings), sizeof(void*));
}

} // namespace
