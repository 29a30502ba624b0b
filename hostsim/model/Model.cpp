#include "Model.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <algorithm>
#include <array>

#include "Loader.h"
#include "automation/DBusWire.h"
#include "automation/Errors.h"

namespace hostsim {

using automation::Error;
using automation::makeError;
namespace errc = automation::errc;

namespace {

const QString EventsPath = QStringLiteral("/app/events");

enum class Role {
    Application,
    Events,
    PartProgram,
    CommandList,
    Options,
    Command,
    Cursor,
    Enumerator,
    Dimension,
    Comment,
    Assignment
};

QString roleName(Role role) {
    switch (role) {
        case Role::Application:
            return QStringLiteral("application");
        case Role::Events:
            return QStringLiteral("events");
        case Role::PartProgram:
            return QStringLiteral("partProgram");
        case Role::CommandList:
            return QStringLiteral("commandList");
        case Role::Options:
            return QStringLiteral("programOptions");
        case Role::Command:
        case Role::Cursor:
            return QStringLiteral("command");
        case Role::Enumerator:
            return QStringLiteral("enumerator");
        case Role::Dimension:
            return QStringLiteral("dimensionView");
        case Role::Comment:
            return QStringLiteral("commentView");
        case Role::Assignment:
            return QStringLiteral("assignmentView");
    }
    return QString();
}

void needArgs(const VariantList& args, qsizetype count) {
    if (args.size() != count) throw makeError(errc::BadParamCount);
}

void needRead(InvokeKind kind) {
    if (kind == InvokeKind::Put) throw makeError(errc::MemberNotFound);
}

std::int32_t intArg(const Variant& v) {
    try {
        return v.toInt32();
    } catch (const Error&) {
        throw makeError(errc::TypeMismatchDisp);
    }
}

QString textArg(const Variant& v) {
    try {
        return v.toText();
    } catch (const Error&) {
        throw makeError(errc::TypeMismatchDisp);
    }
}

Variant fromTable(const MemberTable& table, DispId id, InvokeKind kind) {
    auto it = table.find(id);
    if (it == table.end()) throw makeError(errc::MemberNotFound);
    needRead(kind);
    return it->second;
}

Variant objectOrNothing(bool exists, const QString& path) {
    return Variant::fromObjectPath(exists ? path : QString());
}

}  // namespace

struct Host::Node {
    Role role;
    PartProgram* program = nullptr;
    Command* command = nullptr;
    Cursor* cursor = nullptr;
    int cursorId = 0;
    bool finished = false;
};

const Variant* FieldTable::find(const QString& member, std::int32_t field, std::int32_t index,
                                const QString& qualifier) const {
    auto it = entries_.find(FieldKey{member, field, qualifier, index});
    return it == entries_.end() ? nullptr : &it->second;
}

std::int32_t FieldTable::count(std::int32_t field, const QString& qualifier) const {
    std::int32_t highest = 0;
    for (auto it = entries_.lower_bound(FieldKey{QString(), field, qualifier, 1});
         it != entries_.end() && it->first.member.isEmpty() && it->first.field == field &&
         it->first.qualifier == qualifier;
         ++it)
        highest = it->first.index;
    return highest;
}

int PartProgram::position(const Command* command) const {
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].get() == command) return static_cast<int>(i);
    return -1;
}

QByteArray CallRecord::toJsonLine() const {
    QJsonObject o;
    o.insert(QStringLiteral("object"), object);
    o.insert(QStringLiteral("role"), role);
    o.insert(QStringLiteral("member"), member);
    o.insert(QStringLiteral("kind"), automation::invokeKindName(kind));
    QJsonArray a;
    for (const Variant& v : args) a.append(valueToJson(v));
    o.insert(QStringLiteral("args"), a);
    if (!argsOut.isEmpty()) {
        QJsonArray out;
        for (const Variant& v : argsOut) out.append(valueToJson(v));
        o.insert(QStringLiteral("argsOut"), out);
    }
    if (failed) {
        o.insert(QStringLiteral("error"), static_cast<double>(errorNumber));
        o.insert(QStringLiteral("description"), errorText);
    } else {
        o.insert(QStringLiteral("result"), valueToJson(result));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Host::Host() {
    nodes_.emplace(automation::dbus::ApplicationPath,
                   std::make_unique<Node>(Node{Role::Application}));
    nodes_.emplace(EventsPath, std::make_unique<Node>(Node{Role::Events}));
}

Host::~Host() = default;

QString Host::applicationPath() const { return automation::dbus::ApplicationPath; }

automation::HostWindow Host::window() const {
    QString title = settings_.title;
    if (title.isEmpty()) {
        title = QStringLiteral("Talvex ") + settings_.version;
        if (active_) title += QStringLiteral(" - ") + active_->fileName();
    }
    return automation::HostWindow{running_, title, settings_.windowState};
}

PartProgram& Host::loadProgramFile(const QString& file, bool activate) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ProgramError(
            QStringLiteral("%1: cannot read: %2").arg(file, f.errorString()).toStdString());
    return loadProgramJson(f.readAll(), file, activate);
}

PartProgram& Host::loadProgramJson(const QByteArray& json, const QString& origin, bool activate) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    const QString name = origin.isEmpty() ? QStringLiteral("part program") : origin;
    if (error.error != QJsonParseError::NoError) {
        const QByteArray before = json.left(error.offset);
        const int line = before.count('\n') + 1;
        const int column = error.offset - (before.lastIndexOf('\n') + 1) + 1;
        throw ProgramError(QStringLiteral("%1:%2:%3: %4")
                               .arg(name)
                               .arg(line)
                               .arg(column)
                               .arg(error.errorString())
                               .toStdString());
    }
    if (!doc.isObject())
        throw ProgramError((name + QStringLiteral(": expected a JSON object")).toStdString());
    auto program = std::make_unique<PartProgram>();
    program->number = static_cast<int>(programs_.size()) + 1;
    program->path = QStringLiteral("/pp%1").arg(program->number);
    program->commandsPath = program->path + QStringLiteral("/commands");
    program->optionsPath = program->path + QStringLiteral("/options");
    parseProgram(doc.object(), origin, *program);

    PartProgram& p = *program;
    programs_.push_back(std::move(program));
    nodes_.emplace(p.path, std::make_unique<Node>(Node{Role::PartProgram, &p}));
    nodes_.emplace(p.commandsPath, std::make_unique<Node>(Node{Role::CommandList, &p}));
    nodes_.emplace(p.optionsPath, std::make_unique<Node>(Node{Role::Options, &p}));
    for (auto& c : p.commands) registerCommand(p, *c);
    if (activate) active_ = &p;
    return p;
}

void Host::registerCommand(PartProgram& program, Command& c) {
    c.path = program.path + QStringLiteral("/cmd%1").arg(c.serial);
    c.dimensionPath = c.path + QStringLiteral("/dim");
    c.commentPath = c.path + QStringLiteral("/comment");
    c.assignmentPath = c.path + QStringLiteral("/assign");
    nodes_.emplace(c.path, std::make_unique<Node>(Node{Role::Command, &program, &c}));
    if (c.hasDimension)
        nodes_.emplace(c.dimensionPath,
                       std::make_unique<Node>(Node{Role::Dimension, &program, &c}));
    if (c.hasComment)
        nodes_.emplace(c.commentPath, std::make_unique<Node>(Node{Role::Comment, &program, &c}));
    if (c.hasAssignment)
        nodes_.emplace(c.assignmentPath,
                       std::make_unique<Node>(Node{Role::Assignment, &program, &c}));
}

PartProgram& Host::program(int number) {
    if (number < 1 || number > static_cast<int>(programs_.size()))
        throw std::out_of_range("no part program " + std::to_string(number));
    return *programs_[static_cast<size_t>(number - 1)];
}

void Host::raise(const QString& name, VariantList args) {
    raiseEvent(automation::HostEvent{EventsPath, name, std::move(args)});
}

void Host::openProgram(PartProgram& program) {
    active_ = &program;
    raise(automation::event::OpenPartProgram, {Variant::fromObjectPath(program.path)});
}

void Host::closeProgram() { active_ = nullptr; }

Command& Host::addCommand(PartProgram& program, const QJsonObject& json) {
    program.commands.push_back(parseCommand(json, program, QStringLiteral("added command")));
    Command& c = *program.commands.back();
    registerCommand(program, c);
    QJsonArray list = program.source.value(QStringLiteral("commands")).toArray();
    list.append(json);
    program.source.insert(QStringLiteral("commands"), list);
    raise(automation::event::AddObject,
          {Variant::fromObjectPath(program.path), Variant::fromObjectPath(c.path)});
    return c;
}

void Host::executeCommand(PartProgram& program, int position) {
    const Command& c = *program.commands.at(static_cast<size_t>(position));
    raise(automation::event::ObjectExecuted,
          {Variant::fromObjectPath(program.path), Variant::fromObjectPath(c.path)});
}

void Host::endExecution(PartProgram& program, std::int32_t terminationType) {
    raise(automation::event::EndExecution,
          {Variant::fromObjectPath(program.path), Variant(terminationType)});
}

void Host::execute(std::int32_t terminationType, int count) {
    if (!active_) throw std::logic_error("no active part program to execute");
    PartProgram& p = *active_;
    const int n = static_cast<int>(p.commands.size());
    const int last = count < 0 ? n : std::min(count, n);
    for (int i = 0; i < last; ++i) executeCommand(p, i);
    endExecution(p, terminationType);
}

Variant Host::applicationMember(DispId id) const {
    auto it = appMembers_.find(id);
    return it == appMembers_.end() ? Variant() : it->second;
}

Host::Node* Host::resolve(const QString& path) {
    auto it = nodes_.find(path);
    if (it == nodes_.end())
        throw makeError(errc::Disconnected, QStringLiteral("(no object %1)").arg(path));
    return it->second.get();
}

void Host::record(CallRecord&& call) {
    if (sink_) sink_(call);
    if (recording_) calls_.push_back(std::move(call));
}

Variant Host::invoke(const QString& path, DispId id, InvokeKind kind, VariantList& args) {
    if (!running_) throw makeError(errc::Disconnected);
    const bool log = recording_ || sink_;
    CallRecord call;
    if (log) {
        call.object = path;
        call.member = QString::number(id);
        call.kind = kind;
        call.args = args;
    }
    Node* node = nullptr;
    try {
        node = resolve(path);
        if (log) call.role = roleName(node->role);
        Variant result = dispatch(*node, id, kind, args);
        if (log) {
            call.result = result;
            if (args != call.args) call.argsOut = args;
            record(std::move(call));
        }
        if (node->finished) {
            cursors_.erase(node->cursorId);
            nodes_.erase(path);
        }
        return result;
    } catch (const Error& e) {
        if (log) {
            call.failed = true;
            call.errorNumber = e.number();
            call.errorText = e.description();
            record(std::move(call));
        }
        throw;
    }
}

Variant Host::invokeByName(const QString& path, const QString& name, InvokeKind kind,
                           VariantList& args) {
    if (!running_) throw makeError(errc::Disconnected);
    const bool log = recording_ || sink_;
    CallRecord call;
    if (log) {
        call.object = path;
        call.member = name;
        call.kind = kind;
        call.args = args;
    }
    try {
        Node* node = resolve(path);
        if (log) call.role = roleName(node->role);
        Variant result = dispatchByName(*node, name, kind, args);
        if (log) {
            call.result = result;
            if (args != call.args) call.argsOut = args;
            record(std::move(call));
        }
        return result;
    } catch (const Error& e) {
        if (log) {
            call.failed = true;
            call.errorNumber = e.number();
            call.errorText = e.description();
            record(std::move(call));
        }
        throw;
    }
}

Variant Host::dispatch(Node& node, DispId id, InvokeKind kind, VariantList& args) {
    switch (node.role) {
        case Role::Application:
            return application(id, kind, args);
        case Role::Events:
            throw makeError(errc::MemberNotFound);
        case Role::PartProgram:
            return partProgram(*node.program, id, kind, args);
        case Role::CommandList:
            return commandList(*node.program, id, kind, args);
        case Role::Options:
            return fromTable(node.program->options, id, kind);
        case Role::Command:
        case Role::Cursor:
            return command(node, id, kind, args);
        case Role::Enumerator:
            return enumerator(node, id, kind, args);
        case Role::Dimension:
            return fromTable(node.command->dimension, id, kind);
        case Role::Comment:
            if (id == 5) {
                needRead(kind);
                needArgs(args, 1);
                const std::int32_t line = intArg(args[0]);
                const QStringList& lines = node.command->commentLines;
                return Variant(line >= 1 && line <= lines.size() ? lines.at(line - 1) : QString());
            }
            return fromTable(node.command->comment, id, kind);
        case Role::Assignment:
            return fromTable(node.command->assignment, id, kind);
    }
    throw makeError(errc::MemberNotFound);
}

Variant Host::application(DispId id, InvokeKind kind, VariantList& args) {
    if (auto it = appMembers_.find(id); it != appMembers_.end() || (id >= 10 && id <= 13)) {
        if (kind == InvokeKind::Put) {
            needArgs(args, 1);
            appMembers_[id] = args[0];
            return Variant();
        }
        return it == appMembers_.end() ? Variant() : it->second;
    }
    if (id == 8) {
        if (kind == InvokeKind::Put) {
            needArgs(args, 1);
            settings_.property8 = args[0].toBool();
            return Variant();
        }
        return Variant(settings_.property8);
    }
    needRead(kind);
    switch (id) {
        case 2:
            return objectOrNothing(active_ != nullptr, active_ ? active_->path : QString());
        case 6:
            return Variant(settings_.workFolder);
        case 21:
            settings_.windowState = 1;
            return Variant();
        case 22:
            settings_.windowState = 2;
            return Variant();
        case 27:
            return Variant::fromObjectPath(EventsPath);
        case 29:
            return Variant(settings_.mode);
        case 31:
            return Variant(settings_.version);
        case 61:
            return Variant(settings_.settingsFolder);
        default:
            throw makeError(errc::MemberNotFound);
    }
}

Variant Host::partProgram(PartProgram& p, DispId id, InvokeKind kind, VariantList& args) {
    needRead(kind);
    switch (id) {
        case 11:
            return Variant::fromObjectPath(p.commandsPath);
        case 43:
            return Variant::fromObjectPath(p.optionsPath);
        case 21:
            savePartProgram(p);
            return Variant();
        case 41:
            needArgs(args, 1);
            toolbarState_ = textArg(args[0]);
            return Variant();
        default:
            return fromTable(p.members, id, kind);
    }
}

void Host::savePartProgram(PartProgram& p) {
    QSaveFile file(p.fullPath());
    if (!file.open(QIODevice::WriteOnly))
        throw makeError(
            errc::Failed,
            QStringLiteral("(cannot save %1: %2)").arg(p.fullPath(), file.errorString()));
    file.write(QJsonDocument(p.source).toJson());
    if (!file.commit())
        throw makeError(
            errc::Failed,
            QStringLiteral("(cannot save %1: %2)").arg(p.fullPath(), file.errorString()));
}

Variant Host::commandList(PartProgram& p, DispId id, InvokeKind kind, VariantList& args) {
    needRead(kind);
    switch (id) {
        case 3:
            return Variant(static_cast<std::int32_t>(p.commands.size()));
        case 10: {
            needArgs(args, 2);
            const std::int32_t a = intArg(args[0]);
            const std::int32_t b = intArg(args[1]);
            for (size_t i = 0; i < p.commands.size(); ++i) {
                if (p.commands[i]->identity1 != a || p.commands[i]->identity2 != b) continue;
                // Each lookup hands out a command object of its own, which member 23 moves on.
                const int n = nextCursor_++;
                auto cursor = std::make_unique<Cursor>(Cursor{&p, static_cast<int>(i)});
                const QString path = p.path + QStringLiteral("/cursor%1").arg(n);
                nodes_.emplace(
                    path, std::make_unique<Node>(Node{Role::Cursor, &p, nullptr, cursor.get(), n}));
                cursors_.emplace(n, std::move(cursor));
                return Variant::fromObjectPath(path);
            }
            return Variant::fromObjectPath(QString());
        }
        case automation::DispIdNewEnum: {
            const int n = nextCursor_++;
            auto cursor = std::make_unique<Cursor>(Cursor{&p, 0});
            const QString path = p.path + QStringLiteral("/enum%1").arg(n);
            nodes_.emplace(
                path, std::make_unique<Node>(Node{Role::Enumerator, &p, nullptr, cursor.get(), n}));
            cursors_.emplace(n, std::move(cursor));
            return Variant::fromObjectPath(path);
        }
        default:
            throw makeError(errc::MemberNotFound);
    }
}

Variant Host::enumerator(Node& node, DispId id, InvokeKind kind, VariantList& args) {
    needRead(kind);
    if (id != automation::DispIdEnumNext) throw makeError(errc::MemberNotFound);
    needArgs(args, 0);
    Cursor& c = *node.cursor;
    if (c.position >= static_cast<int>(c.program->commands.size())) {
        node.finished = true;
        return Variant();
    }
    return Variant::fromObjectPath(c.program->commands[static_cast<size_t>(c.position++)]->path);
}

Command* Host::commandOf(const Node& node) {
    if (node.command) return node.command;
    const Cursor& c = *node.cursor;
    if (c.position < 0 || c.position >= static_cast<int>(c.program->commands.size()))
        throw makeError(errc::BadIndex);
    return c.program->commands[static_cast<size_t>(c.position)].get();
}

namespace {

const QString MemberText = QStringLiteral("79");
const QString MemberValue = QStringLiteral("102");
const QString MemberInteger = QStringLiteral("104");
const QString MemberCount = QStringLiteral("106");
const QString MemberTextEx = QStringLiteral("gettextex");
const QString MemberValueEx = QStringLiteral("getfieldvalueex");
const QString MemberToggleEx = QStringLiteral("gettogglevalueex");

automation::MemberAnswer failedAnswer(const Error& e) {
    automation::MemberAnswer a;
    a.status = automation::MemberAnswer::Status::Failed;
    a.errorNumber = e.number();
    a.errorText = e.description();
    return a;
}

automation::MemberAnswer answered(Variant result) {
    automation::MemberAnswer a;
    a.status = automation::MemberAnswer::Status::Answered;
    a.result = std::move(result);
    return a;
}

// How a field member answers from a plain entry: as its text, as an integer, or as stored.
enum class PlainForm { Text, Integer, Value };

PlainForm plainFormOf(const QString& member) {
    if (member == MemberText || member == MemberTextEx) return PlainForm::Text;
    if (member == MemberInteger) return PlainForm::Integer;
    return PlainForm::Value;
}

// A field member's answer from the plain entry (null: none), when it has no entry of its own.
automation::MemberAnswer plainFieldAnswer(PlainForm form, const Variant* plain) {
    if (form == PlainForm::Text) {
        try {
            return answered(Variant(plain ? plain->toText() : QString()));
        } catch (const Error& e) {
            return failedAnswer(e);
        }
    }
    if (form == PlainForm::Integer) {
        if (!plain) return answered(Variant(std::int32_t(0)));
        if (const std::optional<std::int32_t> n = plain->tryInt32()) return answered(Variant(*n));
        return failedAnswer(makeError(errc::TypeMismatchDisp));
    }
    return answered(plain ? *plain : Variant());
}

// The field members: a member-specific entry is answered as stored, a plain entry in the
// member's own form, a missing one as the host answers past the last entry. The answer or
// the member's error, without raising it: a snapshot asks for every entry in every form.
automation::MemberAnswer fieldAnswer(const FieldTable& fields, const QString& member,
                                     std::int32_t field, std::int32_t index,
                                     const QString& qualifier) {
    if (const Variant* v = fields.find(member, field, index, qualifier)) return answered(*v);
    return plainFieldAnswer(plainFormOf(member), fields.find(QString(), field, index, qualifier));
}

Variant fieldMember(const FieldTable& fields, const QString& member, std::int32_t field,
                    std::int32_t index, const QString& qualifier) {
    automation::MemberAnswer a = fieldAnswer(fields, member, field, index, qualifier);
    if (a.status == automation::MemberAnswer::Status::Failed)
        throw Error(a.errorNumber, a.errorText);
    return std::move(a.result);
}

}  // namespace

Variant Host::command(Node& node, DispId id, InvokeKind kind, VariantList& args) {
    needRead(kind);
    Command& c = *commandOf(node);
    switch (id) {
        case 8:
            return objectOrNothing(c.hasDimension, c.dimensionPath);
        case 53:
            return objectOrNothing(c.hasComment, c.commentPath);
        case 57:
            return objectOrNothing(c.hasAssignment, c.assignmentPath);
        case 23: {
            // Moves this command object on to the following command; only the objects that
            // the command list's lookup (10) hands out move.
            if (node.role != Role::Cursor) throw makeError(errc::MemberNotFound);
            needArgs(args, 0);
            if (node.cursor->position + 1 >= static_cast<int>(node.program->commands.size()))
                throw makeError(errc::BadIndex, QStringLiteral("(no following command)"));
            ++node.cursor->position;
            return Variant();
        }
        case 25:
            needArgs(args, 0);
            shown_ = &c;
            return Variant();
        case 83:
            needArgs(args, 2);
            args[0] = Variant(c.identity1);
            args[1] = Variant(c.identity2);
            return Variant();
        case 79:
        case 102:
        case 104:
            needArgs(args, 2);
            return fieldMember(c.fields,
                               id == 79    ? MemberText
                               : id == 102 ? MemberValue
                                           : MemberInteger,
                               intArg(args[0]), intArg(args[1]), QString());
        case 106: {
            needArgs(args, 1);
            const std::int32_t field = intArg(args[0]);
            if (const Variant* v = c.fields.find(MemberCount, field, 0, QString())) return *v;
            return Variant(c.fields.count(field));
        }
        default:
            return fromTable(c.members, id, kind);
    }
}

Variant Host::dispatchByName(Node& node, const QString& name, InvokeKind kind, VariantList& args) {
    if (node.role != Role::Command && node.role != Role::Cursor)
        throw makeError(errc::MemberNotFound, QStringLiteral("(%1)").arg(name));
    needRead(kind);
    const QString member = name.toLower();
    if (member != QLatin1String("gettextex") && member != QLatin1String("getfieldvalueex") &&
        member != QLatin1String("gettogglevalueex"))
        throw makeError(errc::MemberNotFound, QStringLiteral("(%1)").arg(name));
    needArgs(args, 3);
    Command& c = *commandOf(node);
    return fieldMember(c.fields, member, intArg(args[0]), intArg(args[1]), textArg(args[2]));
}

namespace {

using automation::BatchReply;
using automation::MemberAnswer;
using automation::MemberCall;

// The command members that do more than answer a stored value.
bool isCommandSwitchMember(DispId id) {
    switch (id) {
        case 8:
        case 23:
        case 25:
        case 53:
        case 57:
        case 79:
        case 83:
        case 102:
        case 104:
        case 106:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Host::isRead(const MemberCall& call) {
    if (call.kind == InvokeKind::Put) return false;
    auto it = nodes_.find(call.path);
    // An unknown object answers an error and changes nothing.
    if (it == nodes_.end()) return true;
    const Node& node = *it->second;
    if (!call.name.isEmpty()) return true;
    switch (node.role) {
        case Role::Application:
            if (appMembers_.count(call.id) || (call.id >= 10 && call.id <= 13)) return true;
            return call.id != 21 && call.id != 22;  // minimise, maximise
        case Role::PartProgram:
            return call.id != 21 && call.id != 41;  // save, load the toolbar state
        case Role::CommandList:
            // Both hand out a new object of their own.
            return call.id != 10 && call.id != automation::DispIdNewEnum;
        case Role::Enumerator:
            return false;
        case Role::Command:
        case Role::Cursor:
            return call.id != 23 && call.id != 25;  // move on, bring into view
        default:
            return true;
    }
}

// The field forms a batch names, by field member (79, 102, 104, 106, then the three by name):
// the fields whose entries a command's snapshot lists in that member's form.
class Host::WantedFields {
  public:
    explicit WantedFields(const automation::FieldSelection& selection) : all_(selection.all) {
        if (all_) return;
        for (const automation::FieldSelection::Member& member : selection.members) {
            const int m = memberIndex(member.id, member.name);
            if (m < 0) continue;
            std::vector<std::int32_t>& fields = fields_[m];
            fields.insert(fields.end(), member.fields.begin(), member.fields.end());
        }
        for (std::vector<std::int32_t>& fields : fields_) {
            if (std::is_sorted(fields.begin(), fields.end()) &&
                std::adjacent_find(fields.begin(), fields.end()) == fields.end())
                continue;
            std::sort(fields.begin(), fields.end());
            fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
        }
    }
    // 0 to 6 for the field members (names in lower case), -1 for any other.
    static int memberIndex(DispId id, const QString& name) {
        if (name.isEmpty()) {
            switch (id) {
                case 79:
                    return 0;
                case 102:
                    return 1;
                case 104:
                    return 2;
                case 106:
                    return 3;
                default:
                    return -1;
            }
        }
        if (name == MemberTextEx) return 4;
        if (name == MemberValueEx) return 5;
        if (name == MemberToggleEx) return 6;
        return -1;
    }
    bool has(int member, std::int32_t field) const {
        return all_ || (member >= 0 &&
                        std::binary_search(fields_[member].begin(), fields_[member].end(), field));
    }
    // Every field (all selected), or the fields of `member` named.
    bool all() const { return all_; }
    const std::vector<std::int32_t>& fields(int member) const { return fields_[member]; }

  private:
    bool all_;
    std::array<std::vector<std::int32_t>, 7> fields_;
};

BatchReply Host::readBatch(const std::vector<MemberCall>& calls, const QStringList& objects,
                           const automation::FieldSelection& fields) {
    BatchReply reply;
    reply.answers = answerBatch(calls);
    reply.snapshot.reserve(static_cast<size_t>(objects.size()) * 48);
    ReplySnapshot sink(reply);
    snapshotBatch(objects, fields, sink);
    return reply;
}

std::vector<MemberAnswer> Host::answerBatch(const std::vector<MemberCall>& calls) {
    if (!running_) throw makeError(errc::Disconnected);
    std::vector<MemberAnswer> answers;
    answers.reserve(calls.size());
    for (const MemberCall& call : calls) {
        MemberAnswer a;
        if (!isRead(call)) {
            answers.push_back(a);
            continue;
        }
        VariantList args = call.args;
        try {
            a.result = call.name.isEmpty() ? invoke(call.path, call.id, call.kind, args)
                                           : invokeByName(call.path, call.name, call.kind, args);
            a.status = MemberAnswer::Status::Answered;
            if (args != call.args) a.args = args;
        } catch (const Error& e) {
            a = failedAnswer(e);
        }
        answers.push_back(std::move(a));
    }
    return answers;
}

void Host::snapshotBatch(const QStringList& objects, const automation::FieldSelection& fields,
                         SnapshotSink& sink) {
    const WantedFields wanted(fields);
    for (const QString& path : objects) snapshot(path, sink, wanted);
}

automation::SnapshotEntry& ReplySnapshot::next(DispId id, const QString& name, InvokeKind kind) {
    automation::SnapshotEntry& e = reply_.snapshot.emplace_back();
    e.call.path = path_;
    e.call.id = id;
    e.call.name = name;
    e.call.kind = kind;
    return e;
}

void ReplySnapshot::object(const QString& path) {
    reply_.snapshotObjects.append(path);
    path_ = path;
}

void ReplySnapshot::property(DispId id, const Variant& value) {
    next(id, QString(), InvokeKind::Get).answer = answered(value);
}

void ReplySnapshot::entry(DispId id, const QString& name, InvokeKind kind,
                          std::span<const Variant> args, const MemberAnswer& answer) {
    automation::SnapshotEntry& e = next(id, name, kind);
    e.call.args = VariantList(args.begin(), args.end());
    e.answer = answer;
}

void ReplySnapshot::fieldEntry(DispId id, const QString& name, std::int32_t field,
                               std::int32_t index, const QString* qualifier,
                               const MemberAnswer& answer) {
    automation::SnapshotEntry& e = next(id, name, InvokeKind::Method);
    e.call.args = qualifier ? VariantList{Variant(field), Variant(index), Variant(*qualifier)}
                            : VariantList{Variant(field), Variant(index)};
    e.answer = answer;
}

void ReplySnapshot::defaultAnswer(const QString& path, DispId id, const QString& name,
                                  InvokeKind kind, const QString& argKinds, const Variant& result,
                                  std::span<const std::int32_t> fields) {
    reply_.defaults.push_back(automation::DefaultAnswer{
        path, id, name, kind, argKinds, result, QList<std::int32_t>(fields.begin(), fields.end())});
}

namespace {

// Lists the answers of one object's members; an object's entries all come before the next
// object's (a sink on the bus writes each object as it ends).
class SnapshotWriter {
  public:
    SnapshotWriter(SnapshotSink& sink, const QString& path) : sink_(sink) { sink_.object(path); }

    // A member called with `args`, answered by `answer(id, kind, args)`.
    template <typename Answer>
    void add(DispId id, InvokeKind kind, const VariantList& args, Answer&& answer) {
        VariantList after = args;
        MemberAnswer a;
        try {
            a.result = answer(id, kind, after);
            a.status = MemberAnswer::Status::Answered;
            if (after != args) a.args = after;
        } catch (const Error& err) {
            a = failedAnswer(err);
        }
        sink_.entry(id, QString(), kind, args, a);
    }
    // A stored value that a get answers.
    void property(DispId id, const Variant& value) { sink_.property(id, value); }

  private:
    SnapshotSink& sink_;
};

}  // namespace

void Host::snapshot(const QString& path, SnapshotSink& sink, const WantedFields& wanted) {
    auto it = nodes_.find(path);
    if (it == nodes_.end()) return;
    Node& node = *it->second;
    auto byId = [&](DispId id, InvokeKind kind, VariantList& args) {
        return dispatch(node, id, kind, args);
    };
    auto table = [&](const MemberTable& members) {
        SnapshotWriter w(sink, path);
        // A view answers a get of a stored member with the stored value.
        for (const auto& [id, value] : members)
            if (node.role != Role::Comment || id != 5) w.property(id, value);
        if (node.role != Role::Comment) return;
        // The comment's lines; any other line answers "".
        const int lines = static_cast<int>(node.command->commentLines.size());
        for (std::int32_t line = 1; line <= lines; ++line)
            w.add(5, InvokeKind::Get, {Variant(line)}, byId);
        sink.defaultAnswer(path, 5, QString(), InvokeKind::Get, QStringLiteral("i"),
                           Variant(QString()), {});
    };
    switch (node.role) {
        case Role::Application: {
            SnapshotWriter w(sink, path);
            std::vector<DispId> ids{2, 6, 8, 10, 11, 12, 13, 29, 31, 61};
            for (const auto& [id, value] : appMembers_)
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
            for (DispId id : ids) {
                // The event source is handed out for a subscription, not read as a value.
                if (id == 21 || id == 22 || id == 27) continue;
                w.add(id, InvokeKind::Get, {}, [&](DispId, InvokeKind, VariantList& a) {
                    return application(id, InvokeKind::Get, a);
                });
            }
            if (active_) snapshotProgram(*active_, sink);
            return;
        }
        case Role::PartProgram:
            snapshotProgram(*node.program, sink);
            return;
        case Role::Command:
        case Role::Cursor:
            snapshotCommand(node, path, sink, wanted);
            return;
        case Role::Options:
            table(node.program->options);
            return;
        case Role::CommandList: {
            SnapshotWriter w(sink, path);
            w.add(3, InvokeKind::Get, {}, [&](DispId, InvokeKind, VariantList& a) {
                return commandList(*node.program, 3, InvokeKind::Get, a);
            });
            return;
        }
        case Role::Dimension:
            table(node.command->dimension);
            return;
        case Role::Comment:
            table(node.command->comment);
            return;
        case Role::Assignment:
            table(node.command->assignment);
            return;
        case Role::Events:
        case Role::Enumerator:
            return;
    }
}

void Host::snapshotProgram(PartProgram& p, SnapshotSink& sink) {
    {
        SnapshotWriter w(sink, p.path);
        std::vector<DispId> ids{11, 43};
        for (const auto& [id, value] : p.members)
            if (id != 11 && id != 43 && id != 21 && id != 41) ids.push_back(id);
        for (DispId id : ids)
            w.add(id, InvokeKind::Get, {}, [&](DispId, InvokeKind, VariantList& a) {
                return partProgram(p, id, InvokeKind::Get, a);
            });
    }
    {
        // The options answer a get with the stored value.
        SnapshotWriter w(sink, p.optionsPath);
        for (const auto& [id, value] : p.options) w.property(id, value);
    }
    SnapshotWriter w(sink, p.commandsPath);
    w.add(3, InvokeKind::Get, {}, [&](DispId, InvokeKind, VariantList& a) {
        return commandList(p, 3, InvokeKind::Get, a);
    });
}

void Host::snapshotCommand(Node& node, const QString& path, SnapshotSink& sink,
                           const WantedFields& wanted) {
    Command* c = nullptr;
    try {
        c = commandOf(node);
    } catch (const Error&) {
        return;  // a command object moved past the last command answers nothing but errors
    }
    {
        SnapshotWriter w(sink, path);
        auto byId = [&](DispId id, InvokeKind kind, VariantList& a) {
            return command(node, id, kind, a);
        };
        for (DispId id : {8, 53, 57}) w.add(id, InvokeKind::Get, {}, byId);
        // The others answer a get with the stored value.
        for (const auto& [id, value] : c->members)
            if (!isCommandSwitchMember(id)) w.property(id, value);
        w.add(83, InvokeKind::Method, {Variant(std::int32_t(0)), Variant(std::int32_t(0))}, byId);

        // Every stored entry in each named member's form, answered as that member answers
        // it; a field entry that is not stored answers the default below, as past the last
        // entry. Plain entries (no member) come first in the table, so a member's own entry
        // adds only a form that no plain entry added.
        struct Form {
            DispId id;
            const QString* member;
            int index;  // in WantedFields
            PlainForm plain;
        };
        static const Form plainForms[] = {{79, &MemberText, 0, PlainForm::Text},
                                          {102, &MemberValue, 1, PlainForm::Value},
                                          {104, &MemberInteger, 2, PlainForm::Integer},
                                          {0, &MemberTextEx, 4, PlainForm::Text},
                                          {0, &MemberValueEx, 5, PlainForm::Value},
                                          {0, &MemberToggleEx, 6, PlainForm::Value}};
        const FieldTable& fields = c->fields;
        // Member entries sort after the plain ones: with none, a plain entry answers every
        // form itself, without looking for a member's own entry.
        const bool plainOnly =
            fields.entries().empty() || fields.entries().rbegin()->first.member.isEmpty();
        std::vector<std::int32_t> counted;  // fields whose entry count is listed
        auto addCount = [&](std::int32_t field) {
            if (!wanted.has(3, field) ||
                std::find(counted.begin(), counted.end(), field) != counted.end())
                return;
            counted.push_back(field);
            w.add(106, InvokeKind::Method, {Variant(field)}, byId);
        };
        auto addForm = [&](const Form& form, const FieldKey& key, const Variant* plain) {
            if (!wanted.has(form.index, key.field)) return;
            const MemberAnswer answer =
                plain ? plainFieldAnswer(form.plain, plain)
                      : fieldAnswer(fields, *form.member, key.field, key.index, key.qualifier);
            if (form.id == 0)
                sink.fieldEntry(0, *form.member, key.field, key.index, &key.qualifier, answer);
            else
                sink.fieldEntry(form.id, QString(), key.field, key.index, nullptr, answer);
        };
        for (const auto& [key, value] : fields.entries()) {
            if (key.member == MemberCount) {
                addCount(key.field);
                continue;
            }
            const bool withQualifier = !key.qualifier.isEmpty();
            if (key.member.isEmpty()) {
                for (const Form& form : plainForms)
                    if (form.id == 0 || !withQualifier)
                        addForm(form, key, plainOnly ? &value : nullptr);
                if (!withQualifier) addCount(key.field);
                continue;
            }
            // A named copy: clang before 16 cannot capture a structured binding.
            const QString& member = key.member;
            const auto form = std::find_if(std::begin(plainForms), std::end(plainForms),
                                           [&](const Form& f) { return *f.member == member; });
            if (form == std::end(plainForms)) continue;  // the loader knows no other members
            const bool plainAdded = (form->id == 0 || !withQualifier) &&
                                    fields.find(QString(), key.field, key.index, key.qualifier);
            if (!plainAdded && (form->id == 0 || !withQualifier)) addForm(*form, key, nullptr);
        }
        auto fallback = [&](DispId id, const QString& name, int index, const QString& kinds,
                            const Variant& result) {
            if (!wanted.all() && wanted.fields(index).empty()) return;
            sink.defaultAnswer(path, id, name, InvokeKind::Method, kinds, result,
                               wanted.fields(index));
        };
        fallback(79, QString(), 0, QStringLiteral("ii"), Variant(QString()));
        fallback(102, QString(), 1, QStringLiteral("ii"), Variant());
        fallback(104, QString(), 2, QStringLiteral("ii"), Variant(std::int32_t(0)));
        fallback(106, QString(), 3, QStringLiteral("i"), Variant(std::int32_t(0)));
        fallback(0, MemberTextEx, 4, QStringLiteral("iis"), Variant(QString()));
        fallback(0, MemberValueEx, 5, QStringLiteral("iis"), Variant());
        fallback(0, MemberToggleEx, 6, QStringLiteral("iis"), Variant());
    }
    if (c->hasDimension) snapshot(c->dimensionPath, sink, wanted);
    if (c->hasComment) snapshot(c->commentPath, sink, wanted);
    if (c->hasAssignment) snapshot(c->assignmentPath, sink, wanted);
}

InProcessHost inProcess(const QString& program) {
    InProcessHost h;
    h.host = std::make_shared<Host>();
    const QString trimmed = program.trimmed();
    if (trimmed.startsWith(QLatin1Char('{')))
        h.host->loadProgramJson(trimmed.toUtf8());
    else if (!trimmed.isEmpty())
        h.host->loadProgramFile(trimmed);
    h.connector = std::make_shared<automation::InProcessConnector>(h.host);
    return h;
}

}  // namespace hostsim
