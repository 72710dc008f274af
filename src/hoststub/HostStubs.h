// The host objects as the tests and benchmarks build them: each with a StubState as its hook, so
// that its calls are logged and can be made to fail (account->State().Fail("AccountDetails")). The
// objects they make (an account's details, a statement's transactions, a registered class's
// objects) get states of their own that share the log: State(account->Details()).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "hostobjects/BankAccount.h"
#include "hostobjects/Configuration.h"
#include "hostobjects/PaymentBatch.h"
#include "hostobjects/PaymentItem.h"
#include "hostobjects/Statement.h"
#include "hostobjects/StatementFileDialog.h"
#include "hoststub/StubState.h"

namespace hoststub {

using BankAccountStub = Stub<hostobjects::BankAccount>;
using PaymentBatchStub = Stub<hostobjects::PaymentBatch>;
using BankStatementStub = Stub<hostobjects::BankStatement>;
// Built as ConfigurationStub(log, settings).
using ConfigurationStub = Stub<hostobjects::Configuration>;

// A payment item with a StubState, made on the heap holding one reference, as the host's items are.
template <class Item> class PaymentItemStubOf final : public Stub<Item> {
public:
    // A new item holding one reference, which the caller releases.
    static PaymentItemStubOf* Create(hostobjects::PaymentItemValues values = {},
                                     std::shared_ptr<CallLog> log = nullptr) {
        auto* item = new PaymentItemStubOf(std::move(log), std::move(values));
        item->AddRef();
        return item;
    }

private:
    PaymentItemStubOf(std::shared_ptr<CallLog> log, hostobjects::PaymentItemValues values)
        : Stub<Item>(std::move(log), std::move(values)) {}
};
using PaymentItemStub = PaymentItemStubOf<hostobjects::PaymentItem>;
using PaymentItemRtiStub = PaymentItemStubOf<hostobjects::PaymentItemRti>;

// A class registration whose hook is a StubState logging in `log` (none: a log of its own): every
// object the class makes shares the log and takes the failures planned on the registration so far.
template <class Registration> class RegistrationStub : public Registration {
public:
    explicit RegistrationStub(std::shared_ptr<CallLog> log = nullptr)
        : Registration(std::make_unique<StubState>(std::move(log))) {}

    const std::shared_ptr<CallLog>& Log() const { return State().Log(); }
    // Makes `operation` fail on every object the class makes from now on, as StubState::Fail does.
    void Fail(const std::string& operation, Failure failure = {}, int fromCall = 1, int count = 0) {
        State().FailMadeObjects(operation, std::move(failure), fromCall, count);
    }

private:
    StubState& State() const { return hoststub::State(*this); }
};
using ConfigurationRegistration = RegistrationStub<hostobjects::ConfigurationRegistration>;
using StatementFileDialogRegistration = RegistrationStub<hostobjects::StatementFileDialogRegistration>;

} // namespace hoststub
