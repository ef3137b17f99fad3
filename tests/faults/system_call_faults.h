// Faults that the launcher's test build puts into its system-call table, chosen by name: the
// failures that a real system gives only with a full disk, another user or a junction.
#pragma once

// Replaces the entries that the fault `spec` names, "NAME" or "NAME:ARGUMENT":
//   short-writes        every write takes half of what it is given (at least one byte)
//   stalled-write       every write succeeds having written nothing
//   disk-full:BYTES     writes take BYTES in all, then fail with ERROR_DISK_FULL
//   refused-publish     renaming a staging folder (".tmp-" in its name) is refused
//   link-at:NAME        a folder called NAME is shown as a reparse point
//   other-owner:NAME    a folder called NAME is owned by SYSTEM
// False, with nothing replaced, for a spec that names no fault.
bool install_system_call_fault(const wchar_t* spec);
