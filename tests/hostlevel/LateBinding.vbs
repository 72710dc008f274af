' The component as a script reaches it: made by program identifier and used only through IDispatch,
' whose names, calls and error descriptions come from the registered type library. Run by the
' platform's script host (cscript //nologo LateBinding.vbs). The closing line is printed only when
' every check passed: the script host exits with success even after a script error.
Option Explicit

Dim failures
failures = 0

Sub Check(passed, what)
    If Not passed Then
        WScript.Echo "FAIL: " & what
        failures = failures + 1
    End If
End Sub

Sub CheckEqual(expected, actual, what)
    Check expected = actual, what & ": expected [" & expected & "], got [" & actual & "]"
End Sub

' What an invalid call leaves in Err, as the script reads it.
Dim errorNumber, errorDescription
Sub TakeError(what)
    errorNumber = Err.Number
    errorDescription = Err.Description
    Err.Clear
    WScript.Echo what & ": Err.Number=" & errorNumber & " (&H" & Hex(errorNumber) & _
        ") Err.Description=[" & errorDescription & "]"
End Sub

Dim bank, services, service, names, index, position
Set bank = CreateObject("TarqDORVNet.Bank")
CheckEqual "IBank", TypeName(bank), "the bank's type name"
CheckEqual "DORV Net", bank.Name, "the bank's name"
CheckEqual 1, bank.Version, "the bank's version"

Set services = bank.Services
CheckEqual "IBankServices", TypeName(services), "the collection's type name"
CheckEqual 2, services.Count, "the number of services"

names = ""
For Each service In services
    names = names & service.Name & ";"
Next
CheckEqual "Bank Payment Service;Bank Reconciliation Service;", names, "the services walked with For Each"

CheckEqual "Bank Payment Service", services.Item(0).Name, "Item(0)"
CheckEqual "Bank Reconciliation Service", services(1).Name, "the default member with 1"
position = 1
CheckEqual "Bank Reconciliation Service", services.Item(position).Name, "Item of a variable holding 1"
CheckEqual "Bank Reconciliation Service", services.Item("Bank Reconciliation Service").Name, "Item by name"

Dim payments
Set payments = services.Item("Bank Payment Service")
CheckEqual "IBankPaymentService", TypeName(payments), "the payment service's type name"
CheckEqual "Payment processed successfully.", payments.GetStatusText(0), "GetStatusText(0)"
payments.Status = -7
CheckEqual -7, payments.Status, "the status put and read back"

' Invalid calls: the component's status and description, as the script host hands them on.
On Error Resume Next
Set service = services.Item(5)
TakeError "services.Item(5)"
CheckEqual 65532, errorNumber, "Err.Number after Item(5)"
CheckEqual "Invalid argument", errorDescription, "Err.Description after Item(5)"

Set service = services.Item("bank payment service")
TakeError "services.Item(""bank payment service"")"
CheckEqual 65532, errorNumber, "Err.Number after a name in other case"

payments.Reserved1 0
TakeError "payments.Reserved1 0"
CheckEqual 65532, errorNumber, "Err.Number after Reserved1 0"
CheckEqual "Invalid argument", errorDescription, "Err.Description after Reserved1 0"

' Without the host's configuration service the call into the host fails: no description.
bank.Configure 0
TakeError "bank.Configure 0"
CheckEqual "80020009", Hex(errorNumber), "Err.Number after Configure without the host"
CheckEqual "", errorDescription, "Err.Description after Configure without the host"

bank.NoSuchMember
TakeError "bank.NoSuchMember"
Check errorNumber <> 0, "a name the bank does not have fails"
On Error GoTo 0

If failures = 0 Then
    WScript.Echo "late binding: all checks passed"
Else
    WScript.Echo failures & " checks failed"
End If
