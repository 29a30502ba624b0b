#include "automation/Transport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "automation/Errors.h"
#include "automation/ReadCache.h"

namespace automation {

namespace {

// The field members a command answers by name (lower case), the first argument the field.
const QString FieldMemberNames[] = {QStringLiteral("gettextex"), QStringLiteral("getfieldvalueex"),
                                    QStringLiteral("gettogglevalueex")};

// The field members by id: text, value, integer, entry count.
bool isFieldMemberId(DispId id) { return id == 79 || id == 102 || id == 104 || id == 106; }

// The name as FieldMemberNames spells it; null when it is no field member's.
const QString* fieldMemberName(const QString& name) {
    for (const QString& known : FieldMemberNames)
        if (name.compare(known, Qt::CaseInsensitive) == 0) return &known;
    return nullptr;
}

}  // namespace

bool isReadMember(DispId id, const QString& name, InvokeKind kind) {
    if (!name.isEmpty()) {
        if (kind != InvokeKind::Method && kind != InvokeKind::Get) return false;
        return fieldMemberName(name) != nullptr;
    }
    switch (kind) {
        case InvokeKind::Get:
            return id != DispIdNewEnum;
        case InvokeKind::Method:
            // The field members and the identity.
            return isFieldMemberId(id) || id == 83;
        case InvokeKind::Put:
            return false;
    }
    return false;
}

std::optional<FieldForm> fieldFormOf(const MemberCall& call) {
    if (call.kind != InvokeKind::Method || call.args.isEmpty() ||
        call.args.front().kind() != VariantKind::Int32)
        return std::nullopt;
    const std::int32_t field = call.args.front().toInt32();
    if (call.name.isEmpty()) {
        if (isFieldMemberId(call.id)) return FieldForm{call.id, QString(), field};
        return std::nullopt;
    }
    if (const QString* name = fieldMemberName(call.name)) return FieldForm{0, *name, field};
    return std::nullopt;
}

bool FieldSelection::add(const FieldForm& form) {
    auto member = std::find_if(members.begin(), members.end(), [&](const Member& m) {
        return m.id == form.id && m.name == form.name;
    });
    if (member == members.end())
        member = members.insert(members.end(), Member{form.id, form.name, {}});
    const auto at = std::lower_bound(member->fields.begin(), member->fields.end(), form.field);
    if (at != member->fields.end() && *at == form.field) return false;
    member->fields.insert(at, form.field);
    return true;
}

size_t FieldSelection::size() const {
    size_t n = 0;
    for (const Member& m : members) n += m.fields.size();
    return n;
}

Transport::Transport() : cache_(std::make_unique<ReadCache>()) {}

Transport::~Transport() = default;

namespace {

// The most reads a plan keeps: enough for the largest command, bounded for odd programs.
constexpr size_t MaxPlanCalls = 2000;
// The most plans kept: far more scope names than a program's command types, bounded for a
// host that answers a scope's first read differently every time.
constexpr size_t MaxPlans = 1024;
// The most field forms a batch names: every one the readers read, bounded for odd programs.
constexpr size_t MaxFieldForms = 2000;

// Built in place: one scope opens for every command read.
QString scopeName(const MemberCall& call, const MemberAnswer& answer) {
    QString name;
    name.reserve(64);
    appendInteger(name, call.id);
    name += u' ';
    name += call.name.toLower();
    name += u' ';
    appendInteger(name, static_cast<int>(call.kind));
    for (const Variant& a : call.args) {
        name += u' ';
        a.appendDebugText(name);
    }
    name += QLatin1StringView(" = ");
    if (answer.status == MemberAnswer::Status::Failed)
        appendInteger(name, answer.errorNumber);
    else
        answer.result.appendDebugText(name);
    return name;
}

// The same member, kind and arguments, whatever the object.
bool sameMember(const MemberCall& a, const MemberCall& b) {
    return a.id == b.id && a.kind == b.kind && a.args.size() == b.args.size() &&
           a.name.isEmpty() == b.name.isEmpty() &&
           (a.name.isEmpty() || a.name.compare(b.name, Qt::CaseInsensitive) == 0) &&
           a.args == b.args;
}

bool sameCall(const MemberCall& a, const MemberCall& b) {
    return sameMember(a, b) && a.path == b.path;
}

// The host has gone or does not answer in time: a single call would only meet the same (and
// wait out another time-out).
bool hostUnreachable(const Error& e) {
    return e.number() == errc::Disconnected || e.number() == errc::ServerUnavailable ||
           e.number() == errc::Timeout;
}

// The position of the call of `calls` that is the same member as `c` (its hash `hash`), or
// of none: the end.
size_t findMember(const std::vector<MemberCall>& calls, const std::vector<size_t>& hashes,
                  const MemberCall& c, size_t hash) {
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] == hash && sameMember(calls[i], c)) return i;
    return hashes.size();
}

}  // namespace

void Transport::setBatchedReads(bool on) {
    batched_ = on;
    forgetUntilIdle();
}

void Transport::forgetReads() { forgetUntilIdle(); }

void Transport::forget() {
    if (!scope_.object.isEmpty())
        scopesWithoutNewFieldForm_ =
            scope_.newFieldForm ? 0 : std::min(scopesWithoutNewFieldForm_ + 1, SettledScopes);
    scope_ = Scope();
    cache_->clear();
}

void Transport::note(const MemberCall& c) {
    if (!scope_.plan || c.path != scope_.object) return;
    // The calls of a plan carry an empty path.
    Plan& plan = *scope_.plan;
    if (plan.calls.size() >= MaxPlanCalls) return;
    const size_t hash = memberHash(c);
    if (findMember(plan.calls, plan.hashes, c, hash) < plan.hashes.size()) return;
    plan.calls.emplace_back(c).path.clear();
    plan.hashes.push_back(hash);
}

bool Transport::learnFieldForm(const MemberCall& c) {
    const std::optional<FieldForm> form = fieldFormOf(c);
    if (!form || fieldFormCount_ >= MaxFieldForms || !fields_.add(*form)) return false;
    ++fieldFormCount_;
    return true;
}

bool Transport::fullSnapshots() const {
    return scopesWithoutNewFieldForm_ < SettledScopes || fieldFormCount_ >= MaxFieldForms;
}

std::optional<BatchReply> Transport::sendBatch(const std::vector<MemberCall>&, const QStringList&,
                                               const FieldSelection&, PackedSnapshot&) {
    return std::nullopt;
}

Variant Transport::invoke(const QString& path, DispId id, InvokeKind kind, VariantList& args) {
    return call(MemberCall{path, id, QString(), kind, args}, args);
}

Variant Transport::invokeByName(const QString& path, const QString& name, InvokeKind kind,
                                VariantList& args) {
    return call(MemberCall{path, 0, name, kind, args}, args);
}

Variant Transport::callAlone(const MemberCall& c, VariantList& args) {
    // The call may change what the host answers: nothing kept stays valid.
    forget();
    ++roundTrips_;
    return send(c.path, c.id, c.name, c.kind, args);
}

Variant Transport::answer(const MemberAnswer& a, VariantList& args) {
    if (a.status == MemberAnswer::Status::Failed) throw Error(a.errorNumber, a.errorText);
    takeChangedArgs(args, a.args);
    return bind(a.result);
}

Variant Transport::call(const MemberCall& c, VariantList& args) {
    if (!batched_ || !isReadMember(c.id, c.name, c.kind)) return callAlone(c, args);
    // A field form read for the first time: from now on snapshots list it. When the
    // snapshots kept list only the forms read before, the object's whole snapshot comes
    // along with the read, for the other new forms of the scope.
    bool wholeAgain = false;
    if (learnFieldForm(c) && !scope_.newFieldForm) {
        wholeAgain = !fullSnapshots();
        scope_.newFieldForm = true;
    }
    if (const MemberAnswer* kept = cache_->find(c)) {
        note(c);
        return answer(*kept, args);
    }

    std::vector<MemberCall> calls{c};
    QStringList objects;
    if ((!cache_->covers(c.path) || wholeAgain) && !unlisted(c.path)) objects << c.path;
    const bool opensScope = scope_.object.isEmpty();
    if (!opensScope && !scope_.planAsked) {
        // The first miss of a scope: what scopes of this name needed comes along.
        scope_.planAsked = true;
        // (What this scope read so far is in it already, and kept: none of it is asked again.)
        for (MemberCall p : scope_.plan->calls) {
            p.path = scope_.object;
            if (!sameCall(p, c) && !cache_->find(p)) calls.push_back(std::move(p));
        }
        for (const QString& o : scope_.plan->objects)
            if (!objects.contains(o) && !cache_->covers(o) && !unlisted(o)) objects << o;
    }
    ++roundTrips_;
    fields_.all = fullSnapshots() || scope_.newFieldForm;
    std::optional<BatchReply> reply;
    PackedSnapshot packed;
    try {
        reply = sendBatch(calls, objects, fields_, packed);
    } catch (const Error& e) {
        // The host may be gone: a single call would fail from now on, so must every read
        // that was kept.
        forget();
        if (hostUnreachable(e)) throw;
        // The host answered, but not the batch as a whole (a reply too large for the bus, a
        // reply broken on the way): the read alone answers as a single call does. A batch
        // holds reads only, so asking again changes nothing. Its snapshots are not asked
        // again (each would fail alike) until the program is idle.
        noteUnlisted(objects, QStringList());
        keepUntilIdle();
        return callAlone(c, args);
    } catch (const std::exception&) {
        forget();
        throw;
    }
    if (!reply) {
        // A host without the batch form: single calls from now on.
        batched_ = false;
        return callAlone(c, args);
    }
    if (reply->answers.empty() || reply->answers.front().status == MemberAnswer::Status::Refused)
        return callAlone(c, args);
    const MemberAnswer first = reply->answers.front();
    noteUnlisted(objects, reply->snapshotObjects);
    cache_->storeSnapshot(*reply, packed);
    for (size_t i = 0; i < calls.size() && i < reply->answers.size(); ++i)
        cache_->store(calls[i], reply->answers[i]);
    if (opensScope) {
        QString name = scopeName(c, first);
        // Plans only save round trips: dropping them all costs a few, never a different
        // answer. No scope is open, so no plan is held but the one this scope takes below.
        if (plans_.size() >= MaxPlans && !plans_.contains(name)) plans_.clear();
        scope_.object = c.path;
        scope_.plan = &plans_[std::move(name)];
    } else if (c.path != scope_.object && objects.contains(c.path) &&
               !scope_.plan->objects.contains(c.path)) {
        scope_.plan->objects.append(c.path);
    }
    note(c);
    keepUntilIdle();
    return answer(first, args);
}

bool Transport::unlisted(const QString& path) const {
    return std::find(unlisted_.begin(), unlisted_.end(), path) != unlisted_.end();
}

void Transport::noteUnlisted(const QStringList& asked, const QStringList& listed) {
    for (const QString& o : asked)
        if (unlisted_.size() < MaxUnlisted && !listed.contains(o) && !unlisted(o))
            unlisted_.push_back(o);
}

void Transport::forgetUntilIdle() {
    unlisted_.clear();
    forget();
}

void Transport::keepUntilIdle() {
    if (forgetPosted_) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No event loop to tell when the program is idle: keep nothing.
        forgetUntilIdle();
        return;
    }
    forgetPosted_ = true;
    std::weak_ptr<Transport> self = weak_from_this();
    QMetaObject::invokeMethod(
        app,
        [self] {
            if (auto t = self.lock()) {
                t->forgetPosted_ = false;
                t->forgetUntilIdle();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace automation
