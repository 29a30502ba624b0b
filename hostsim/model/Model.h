#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "automation/HostService.h"
#include "automation/InProcess.h"
#include "automation/Variant.h"

namespace hostsim {

using automation::DispId;
using automation::InvokeKind;
using automation::Variant;
using automation::VariantList;

// A part-program file that cannot be loaded: the message names the file and the place.
class ProgramError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Field values of a command, keyed by (member, field, qualifier, index). An empty member
// is the plain entry that every field member answers from; a member-specific entry
// ("79", "102", "104", "106", "gettextex", "GetFieldValueEx", "GetToggleValueEx") wins.
struct FieldKey {
    QString member;
    std::int32_t field = 0;
    QString qualifier;
    std::int32_t index = 0;

    friend bool operator<(const FieldKey& a, const FieldKey& b) {
        if (a.member != b.member) return a.member < b.member;
        if (a.field != b.field) return a.field < b.field;
        if (a.qualifier != b.qualifier) return a.qualifier < b.qualifier;
        return a.index < b.index;
    }
};

class FieldTable {
  public:
    void set(const FieldKey& key, const Variant& value) { entries_[key] = value; }
    const Variant* find(const QString& member, std::int32_t field, std::int32_t index,
                        const QString& qualifier) const;
    // Entries 1.. of a plain field: the highest index present.
    std::int32_t count(std::int32_t field, const QString& qualifier = QString()) const;
    bool empty() const { return entries_.empty(); }
    const std::map<FieldKey, Variant>& entries() const { return entries_; }

  private:
    std::map<FieldKey, Variant> entries_;
};

using MemberTable = std::map<DispId, Variant>;

struct Command {
    int serial = 0;  // names the command's objects; never reused within a program
    QString path;
    QString dimensionPath, commentPath, assignmentPath;
    std::int32_t type = 0;
    std::int32_t identity1 = 0, identity2 = 0;
    bool hasDimension = false, hasComment = false, hasAssignment = false;
    MemberTable members;    // command members answered as stored (3, 6, 17, 21, 54, 73, 130 ...)
    MemberTable dimension;  // dimension view members
    MemberTable comment;    // comment view members (1, 3)
    QStringList commentLines;
    MemberTable assignment;  // assignment view members
    FieldTable fields;
};

struct PartProgram {
    int number = 0;
    QString path, commandsPath, optionsPath;
    QString sourceFile;   // the JSON file it came from, if any
    QJsonObject source;   // kept for saving
    MemberTable members;  // 0 .. 6, 26 and overrides
    MemberTable options;  // 6 and overrides
    std::vector<std::unique_ptr<Command>> commands;
    int nextSerial = 1;

    QString fullPath() const { return members.at(6).toText(); }
    QString fileName() const { return members.at(5).toText(); }
    int position(const Command* command) const;
};

// Application values that a test or the simulator's command line sets.
struct ApplicationSettings {
    QString version = QStringLiteral("2019");  // member 31
    std::int32_t mode = 0;                     // member 29
    bool property8 = true;                     // member 8
    int windowState = 0;                       // 0 normal, 1 minimised, 2 maximised
    QString title;                             // empty: "Talvex <version> - <file name>"
    QString settingsFolder;                    // member 61
    QString workFolder;                        // member 6
};

// One member call the host answered (or refused).
struct CallRecord {
    QString object;
    QString role;
    QString member;  // dispatch id in decimal, or the name
    InvokeKind kind = InvokeKind::Method;
    VariantList args;
    VariantList argsOut;  // what by-reference arguments held afterwards, when changed
    Variant result;
    bool failed = false;
    long errorNumber = 0;
    QString errorText;

    QByteArray toJsonLine() const;
};

// Where a batch's snapshots go, object by object: into a BatchReply (ReplySnapshot), or
// straight into the bytes of the reply on the bus.
class SnapshotSink {
  public:
    virtual ~SnapshotSink() = default;
    // The next object's entries follow.
    virtual void object(const QString& path) = 0;
    // A get without arguments that answered `value`.
    virtual void property(DispId id, const Variant& value) = 0;
    virtual void entry(DispId id, const QString& name, InvokeKind kind,
                       std::span<const Variant> args, const automation::MemberAnswer& answer) = 0;
    // A field member's method call: by id with (field, index), or by name with (field,
    // index, qualifier).
    virtual void fieldEntry(DispId id, const QString& name, std::int32_t field, std::int32_t index,
                            const QString* qualifier, const automation::MemberAnswer& answer) = 0;
    virtual void defaultAnswer(const QString& path, DispId id, const QString& name, InvokeKind kind,
                               const QString& argKinds, const Variant& result,
                               std::span<const std::int32_t> fields) = 0;
};

class ReplySnapshot : public SnapshotSink {
  public:
    explicit ReplySnapshot(automation::BatchReply& reply) : reply_(reply) {}
    void object(const QString& path) override;
    void property(DispId id, const Variant& value) override;
    void entry(DispId id, const QString& name, InvokeKind kind, std::span<const Variant> args,
               const automation::MemberAnswer& answer) override;
    void fieldEntry(DispId id, const QString& name, std::int32_t field, std::int32_t index,
                    const QString* qualifier, const automation::MemberAnswer& answer) override;
    void defaultAnswer(const QString& path, DispId id, const QString& name, InvokeKind kind,
                       const QString& argKinds, const Variant& result,
                       std::span<const std::int32_t> fields) override;

  private:
    automation::SnapshotEntry& next(DispId id, const QString& name, InvokeKind kind);

    automation::BatchReply& reply_;
    QString path_;
};

// The host's object model: application, part programs, command lists, commands, their
// dimension, comment and assignment views, program options, the event source. It answers
// every member the program calls, raises the application events, and records calls.
class Host : public automation::HostService {
  public:
    Host();
    ~Host() override;

    // Loads a part program (JSON, see hostsim/README.md). With `activate` it becomes the
    // active program (no event). Raises ProgramError.
    PartProgram& loadProgramFile(const QString& file, bool activate = true);
    PartProgram& loadProgramJson(const QByteArray& json, const QString& origin = QString(),
                                 bool activate = true);

    ApplicationSettings& settings() { return settings_; }
    const std::vector<std::unique_ptr<PartProgram>>& programs() const { return programs_; }
    PartProgram* activeProgram() const { return active_; }
    PartProgram& program(int number);  // 1-based, in load order

    // Host actions; each raises its event.
    void openProgram(PartProgram& program);  // OnOpenPartProgram
    void closeProgram();                     // no active program, no event
    Command& addCommand(PartProgram& program, const QJsonObject& command);  // OnAddObject
    void executeCommand(PartProgram& program, int position);                // OnObjectExecuted
    void endExecution(PartProgram& program, std::int32_t terminationType);  // OnEndExecution
    // Executes the active program: every command (or the first `count`) in order, then
    // the end of execution.
    void execute(std::int32_t terminationType = 0, int count = -1);

    // Overrides or adds an application member (answered as stored; puts store).
    void setApplicationMember(DispId id, const Variant& value) { appMembers_[id] = value; }
    Variant applicationMember(DispId id) const;
    // The command last brought into view (member 25), or null.
    const Command* shownCommand() const { return shown_; }
    // The file named by the last call of part-program member 41.
    const QString& loadedToolbarState() const { return toolbarState_; }

    // The host shuts down: its window goes, every call fails as disconnected.
    void shutDown() { running_ = false; }

    void setRecording(bool on) { recording_ = on; }
    const std::vector<CallRecord>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Called for every recorded call (the simulator writes them to a file).
    void setCallSink(std::function<void(const CallRecord&)> sink) { sink_ = std::move(sink); }

    // automation::HostService
    Variant invoke(const QString& path, DispId id, InvokeKind kind, VariantList& args) override;
    Variant invokeByName(const QString& path, const QString& name, InvokeKind kind,
                         VariantList& args) override;
    // The calls that read are answered (and recorded) as single calls; the others are
    // refused. Snapshots (not recorded): a command with its views and every field entry it
    // holds in the field forms named, plus the entry after the last of each of those fields;
    // the application with its active part program, the program's options and its command
    // list's count; a part program, a view, the options or a command list by itself.
    automation::BatchReply readBatch(const std::vector<automation::MemberCall>& calls,
                                     const QStringList& snapshotObjects,
                                     const automation::FieldSelection& fields) override;
    // readBatch in two steps, for a reply written as it is made: the calls' answers, then
    // the objects' snapshots.
    std::vector<automation::MemberAnswer> answerBatch(
        const std::vector<automation::MemberCall>& calls);
    void snapshotBatch(const QStringList& snapshotObjects, const automation::FieldSelection& fields,
                       SnapshotSink& sink);
    QString applicationPath() const override;
    automation::HostWindow window() const override;
    bool isRunning() const override { return running_; }

  private:
    struct Node;
    struct Cursor {
        PartProgram* program = nullptr;
        int position = 0;  // index into the command list; cursors and enumerators move
    };

    Node* resolve(const QString& path);
    void registerCommand(PartProgram& program, Command& command);
    Command* commandOf(const Node& node);
    Variant dispatch(Node& node, DispId id, InvokeKind kind, VariantList& args);
    Variant dispatchByName(Node& node, const QString& name, InvokeKind kind, VariantList& args);
    Variant application(DispId id, InvokeKind kind, VariantList& args);
    Variant partProgram(PartProgram& program, DispId id, InvokeKind kind, VariantList& args);
    Variant commandList(PartProgram& program, DispId id, InvokeKind kind, VariantList& args);
    Variant command(Node& node, DispId id, InvokeKind kind, VariantList& args);
    Variant enumerator(Node& node, DispId id, InvokeKind kind, VariantList& args);
    bool isRead(const automation::MemberCall& call);
    class WantedFields;
    void snapshot(const QString& path, SnapshotSink& sink, const WantedFields& wanted);
    void snapshotCommand(Node& node, const QString& path, SnapshotSink& sink,
                         const WantedFields& wanted);
    void snapshotProgram(PartProgram& program, SnapshotSink& sink);
    void record(CallRecord&& call);
    void raise(const QString& name, VariantList args);
    void savePartProgram(PartProgram& program);

    ApplicationSettings settings_;
    MemberTable appMembers_;
    std::vector<std::unique_ptr<PartProgram>> programs_;
    PartProgram* active_ = nullptr;
    // Not noexcept, so the table keeps each key's hash: a lookup then compares hashes, not
    // the paths of every node in its bucket (tens of thousands of nodes in a long program).
    struct PathHash {
        size_t operator()(const QString& path) const { return qHash(path); }
    };
    std::unordered_map<QString, std::unique_ptr<Node>, PathHash> nodes_;
    std::map<int, std::unique_ptr<Cursor>> cursors_;
    int nextCursor_ = 1;
    const Command* shown_ = nullptr;
    QString toolbarState_;
    bool running_ = true;
    bool recording_ = false;
    std::vector<CallRecord> calls_;
    std::function<void(const CallRecord&)> sink_;
};

// The in-process host for unit tests, ready in one call: `program` is a part program's
// JSON text or the path of its file; it is loaded and active.
struct InProcessHost {
    std::shared_ptr<Host> host;
    std::shared_ptr<automation::InProcessConnector> connector;

    automation::Object application() const { return connector->createApplication(); }
};
InProcessHost inProcess(const QString& program = QString());

}  // namespace hostsim
