#include "acquisition/ReaderSupport.h"

#include <new>
#include <stdexcept>

#include "acquisition/DimensionRecords.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "automation/Errors.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

using namespace host;

bool hostTimedOut(const std::exception& cause) {
    const auto* error = dynamic_cast<const automation::Error*>(&cause);
    return error && error->number() == automation::errc::Timeout;
}

}  // namespace

Merkmal& PendingRecord::begin(const automation::Object& command) {
    ordinalBefore_ = Zustand.MerkmalNrImBefehl;
    Merkmal& m = AppendMerkmal();
    index_ = AnzahlDerMerkmale();
    m.KommentarZeile = ++Zustand.MerkmalNrImBefehl;
    LinkComment(m);
    ReadIdentityOf(command, m);
    return m;
}

void PendingRecord::discard() {
    if (index_ == 0) return;
    if (index_ == AnzahlDerMerkmale()) {
        Merkmale.truncate(index_ - 1);
        Zustand.MerkmalNrImBefehl = ordinalBefore_;
    }
    index_ = 0;
}

QString UnreadCommandId(const automation::Object& command, const std::exception& cause,
                        const QString& unknown) {
    if (hostTimedOut(cause)) return unknown;
    try {
        return command.get(command::Id).toText();
    } catch (const std::exception&) {
        return unknown;
    }
}

void NoteUnreadCommand(const automation::Object& command, const std::exception& cause) {
    const QString id = UnreadCommandId(command, cause);
    // Commands without an ID (the host did not answer in time) are told apart by their
    // object, so that two commands cut off are named as two: one "?" for all of them told
    // the operator one command was missing. The readers of one command note it one after
    // another.
    static QString lastUnknownPath;
    if (id == QLatin1String("?")) {
        if (!NichtGeleseneBefehle.isEmpty() && NichtGeleseneBefehle.last() == id &&
            lastUnknownPath == command.path())
            return;
        lastUnknownPath = command.path();
        NichtGeleseneBefehle.append(id);
        return;
    }
    if (!NichtGeleseneBefehle.contains(id)) NichtGeleseneBefehle.append(id);
}

void ReadIdentityOf(const automation::Object& command, Merkmal& record) {
    automation::Variant first = qint32(0);
    automation::Variant second = qint32(0);
    command.call(command::Identity, {automation::byRef(first), automation::byRef(second)});
    record.UniqueID1 = first.toInt32();
    record.UniqueID2 = second.toInt32();
}

automation::Variant FieldValue(const automation::Object& command, qint32 field, qint32 index) {
    return command.call(command::FieldValue, {field, index});
}

QString FieldText(const automation::Object& command, qint32 field, qint32 index) {
    return command.call(command::FieldText, {field, index}).toText();
}

qint32 FieldInteger(const automation::Object& command, qint32 field, qint32 index) {
    return command.call(command::FieldInteger, {field, index}).toInt32();
}

SignConvention ReadSignConvention() {
    const automation::Variant v = TvxObjekte.TvxApp.getObject(app::ActivePartProgram)
                                      .getObject(program::Options)
                                      .get(options::MinusSign);
    if (v.kind() == automation::VariantKind::Bool)
        return v.toBool() ? SignConvention::Signed : SignConvention::Amounts;
    if (!v.isNumeric()) return SignConvention::Other;
    const double d = v.toDouble();
    if (d == -1.0) return SignConvention::Signed;
    if (d == 0.0) return SignConvention::Amounts;
    return SignConvention::Other;
}

bool HostTextIsNumber(const QString& text) {
    double ignored = 0.0;
    if (automation::parseDouble(text, &ignored)) return true;
    // A number too large for a double is no "not a number" that may count as 0.
    if (automation::textOverflowsDouble(text))
        throw platform::runtimeError(platform::err::Overflow);
    return false;
}

double HostTextValue(const QString& text) {
    double value = 0.0;
    if (!automation::parseDouble(text, &value))
        throw platform::runtimeError(automation::textOverflowsDouble(text)
                                         ? platform::err::Overflow
                                         : platform::err::TypeMismatch);
    return value;
}

void ErrorNumberAndText(const std::exception& error, long& number, QString& description) {
    if (const auto* com = dynamic_cast<const platform::ComError*>(&error)) {
        number = com->number();
        description = com->description();
    } else if (dynamic_cast<const std::out_of_range*>(&error)) {
        number = platform::err::SubscriptOutOfRange;
        description = platform::errorDescription(number);
    } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
        number = platform::err::OutOfMemory;
        description = platform::errorDescription(number);
    } else {
        number = platform::err::InvalidCall;
        description = QString::fromLocal8Bit(error.what());
    }
}

}  // namespace acquisition
