// The extension module behind the Python package `tarnwell`: runs the engine's thread pool
// over paths and documents in memory, and hands the rows (or the addresses they make) to
// Python as they come, in input order. The pool runs on a thread of its own without the
// interpreter's lock, and Python only waits for whole batches of rows; a document in memory
// is read on the calling thread instead, which costs no thread for a small one.
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Address.h"
#include "engine/Errors.h"
#include "engine/ModeSource.h"
#include "engine/OpenInput.h"
#include "engine/Scan.h"
#include "engine/StrictZip.h"
#include "engine/Text.h"
#include "engine/run/ParallelRun.h"
#include "inputs/FolderFiles.h"
#include "output/Records.h"

namespace py = pybind11;

namespace {

using namespace tarnwell;

// Rows of whole files, ready for Python, and the failures and notices met on the way.
struct Batch {
    struct Row {
        std::uint32_t input;  // position in the run's inputs, from 0
        std::uint32_t size;   // of its bytes in `text`
        std::uint64_t line;
        std::uint64_t block;
        std::uint64_t anchor;  // the line of its group's ZIP line
        std::uint32_t member;  // its archive member in `members`, or kNoMember
    };
    struct Error {
        std::uint32_t input;  // none (-1) for a folder that could not be listed
        std::string name;     // for an input that is no input of the run
        std::uint32_t member;
        std::string description;
        bool notice;  // a file passed over (a binary file), not a failure
    };
    std::string text;  // the rows' bytes, one after the other
    std::vector<Row> rows;
    std::vector<Error> errors;
    // Archive members, each as what follows its archive's name ("/letter.txt").
    std::vector<std::string> members;

    std::size_t Cost() const { return text.size() + rows.size() * sizeof(Row); }
};

constexpr std::uint32_t kNoInput = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kNoMember = static_cast<std::uint32_t>(-1);
constexpr std::size_t kBatchBytes = std::size_t(256) << 10;
// Batches Python has not taken yet wait up to about this much; past it the run waits.
constexpr std::size_t kMostWaitingBytes = std::size_t(64) << 20;

// Hands batches from the run's thread to Python's.
class Channel {
  public:
    // Unbounded: nobody takes batches before the run ends (a run on the calling thread).
    explicit Channel(bool unbounded) : unbounded_(unbounded) {}

    // Throws OperationAbandoned once Python no longer wants the rows.
    void Push(Batch&& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(
            lock, [&] { return cancelled_ || unbounded_ || waitingBytes_ < kMostWaitingBytes; });
        if (cancelled_) throw OperationAbandoned();
        waitingBytes_ += batch.Cost();
        batches_.push_back(std::move(batch));
        changed_.notify_all();
    }
    // The next batch; none at the end of the run. Waits up to `wait` for it: `ready` is set
    // false when it is not there yet.
    std::optional<Batch> Pop(std::chrono::milliseconds wait, bool& ready) {
        std::unique_lock lock(mutex_);
        ready = changed_.wait_for(lock, wait, [&] { return !batches_.empty() || closed_; });
        if (!ready || batches_.empty()) return std::nullopt;
        Batch batch = std::move(batches_.front());
        batches_.pop_front();
        waitingBytes_ -= batch.Cost();
        changed_.notify_all();
        return batch;
    }
    void Close(std::exception_ptr failure = nullptr) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        failure_ = failure;
        changed_.notify_all();
    }
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    bool Cancelled() {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    std::exception_ptr Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    const bool unbounded_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::size_t waitingBytes_ = 0;
    bool closed_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

// Receives the run in input order and publishes whole files: the rows of a file (or of an
// archive member) whose reading fails part-way are taken back before Python sees any of
// them.
class BatchSink final : public RunSink, public ErrorReporter {
  public:
    BatchSink(Channel& channel, const std::vector<RunInput>& inputs)
        : channel_(channel), inputs_(inputs) {}

    void SelectInput(int position, std::string_view) override {
        if (batch_.Cost() >= kBatchBytes) Publish();
        current_ = static_cast<std::uint32_t>(position - 1);
        member_ = kNoMember;
        seen_.clear();
    }
    // An archive's members begin as "ARCHIVE/MEMBER", the archive itself as its own name.
    void BeginFile(int position, std::string_view name) override {
        const std::string& input = inputs_[static_cast<std::size_t>(position - 1)].name;
        member_ = kNoMember;
        if (name.size() > input.size() && name.starts_with(input)) {
            batch_.members.emplace_back(name.substr(input.size()));
            member_ = static_cast<std::uint32_t>(batch_.members.size() - 1);
        }
        fileRows_ = batch_.rows.size();
        fileText_ = batch_.text.size();
        fileBlock_ = block_;
    }
    void AppendRow(std::string_view row) override { AppendScannedRow(row, {}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        if (origin.groupStart || block_ == 0) ++block_;
        if (batch_.rows.empty()) {
            // Room for a small document's rows at once, instead of growing it row by row.
            batch_.rows.reserve(64);
            batch_.text.reserve(4096);
        }
        batch_.text.append(row);
        batch_.rows.push_back({current_, static_cast<std::uint32_t>(row.size()), origin.line,
                               block_, origin.anchorLine, member_});
        if (batch_.rows.size() % 4096 == 0 && channel_.Cancelled()) throw OperationAbandoned();
    }
    void TakeBackFileRows() override {
        batch_.rows.resize(fileRows_);
        batch_.text.resize(fileText_);
        block_ = fileBlock_;
    }
    ErrorReporter& Reporter() override { return *this; }
    // A cause is listed once per input (or member), however often it recurs.
    void Report(const ErrorReportEntry& entry) override {
        const std::string& member = member_ == kNoMember ? std::string() : batch_.members[member_];
        if (seen_.insert(member + '\0' + entry.description).second) {
            batch_.errors.push_back(
                {current_, {}, member_, entry.description, entry.kind == ReportKind::Notice});
        }
    }
    void Publish() {
        if (batch_.rows.empty() && batch_.errors.empty()) return;
        channel_.Push(std::move(batch_));
        batch_ = Batch{};
        member_ = kNoMember;
    }

  private:
    Channel& channel_;
    const std::vector<RunInput>& inputs_;
    Batch batch_;
    std::uint32_t current_ = 0;
    std::uint32_t member_ = kNoMember;
    std::size_t fileRows_ = 0;
    std::size_t fileText_ = 0;
    std::uint64_t block_ = 0;
    std::uint64_t fileBlock_ = 0;
    std::set<std::string> seen_;
};

struct RunOptions {
    int mode = 1;
    std::string above = "5";
    std::string below = "5";
    bool strict = false;
    bool raw = false;
    int threads = 1;
    std::string ext = "*";
    std::vector<std::string> globs;  // as --glob: "PATTERN", "!PATTERN"
    bool followLinks = false;        // as --follow
};

// One input as Python gave it: a path (a folder adds the files of its tree), or a document
// in memory under a name.
struct GivenInput {
    std::string path;  // the file system's bytes of the path, or the document's name
    py::object name;   // what the rows' `file` holds; none for a listed file (its path)
    std::optional<std::string_view> content;  // the bytes of `holder`, read in place
    py::object holder;
    bool listed = false;  // a file a listing showed, opened as the command line opens those
};

// A folder's files, as the command line adds them; a folder that cannot be listed is
// one failure of its own.
class FolderFailures : public ErrorReporter {
  public:
    explicit FolderFailures(Batch& failures) : failures_(failures) {}
    std::vector<std::string> List(FolderFiles& folders, const std::string& folder) {
        std::vector<std::string> found;
        name_ = folder;
        folders.Add(
            folder, found, *this, [this](const std::string& unlisted, const std::error_code& why) {
                failures_.errors.push_back({kNoInput, unlisted, kNoMember,
                                            "cannot list this folder: " + why.message(), false});
            });
        return found;
    }
    void Report(const ErrorReportEntry& entry) override {
        failures_.errors.push_back(
            {kNoInput, name_, kNoMember, entry.description, entry.kind == ReportKind::Notice});
    }

  private:
    Batch& failures_;
    std::string name_;
};

// Python's str of bytes the engine gives: UTF-8 where they are valid UTF-8, else read as
// Windows-1252 (as rows are).
py::object TextOf(std::string_view bytes) {
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
    if (text == nullptr) {
        PyErr_Clear();
        const std::string utf8 = RowToUtf8(bytes);
        text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
        if (text == nullptr) throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(text);
}

py::object NumberOf(std::uint64_t value) {
    PyObject* number = PyLong_FromUnsignedLongLong(value);
    if (number == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(number);
}

// A named tuple of `type` holding `items`, made as the tuple it is.
py::object MakeTuple(const py::object& type, std::initializer_list<py::object> items) {
    auto* tupleType = reinterpret_cast<PyTypeObject*>(type.ptr());
    PyObject* made = tupleType->tp_alloc(tupleType, static_cast<Py_ssize_t>(items.size()));
    if (made == nullptr) throw py::error_already_set();
    Py_ssize_t at = 0;
    for (const py::object& item : items) {
        PyTuple_SET_ITEM(made, at++, py::object(item).release().ptr());
    }
    return py::reinterpret_steal<py::object>(made);
}

// What Python makes of the run: rows, or one address per group of rows.
struct Types {
    py::object row;      // Row(file, line, block, text)
    py::object error;    // FileError(file, message)
    py::object address;  // Address(file, line, text, street, city, state, zip, zip5, start,
                         // end); none: the run gives rows
};

// The rows of a run, in input order, as Python's iterator; `errors` lists the inputs that
// could not be read, `notices` those passed over (a binary file), as the iteration reaches
// them.
class Rows {
  public:
    // `here`: the run is done on the calling thread before this returns (for documents in
    // memory: nothing there waits on a device), else on a thread of its own.
    Rows(std::vector<GivenInput> given, RunOptions options, Types types, bool here)
        : given_(std::move(given)),
          options_(std::move(options)),
          types_(std::move(types)),
          mode_(options_.mode, options_.above, options_.below, options_.strict),
          channel_(here),
          sink_(channel_, inputs_),
          here_(here) {
        if (here_) {
            {
                py::gil_scoped_release unlocked;
                Run();
            }
            if (interrupted_.type != nullptr) {
                PyErr_Restore(interrupted_.type, interrupted_.value, interrupted_.trace);
                throw py::error_already_set();
            }
        } else {
            runner_ = std::thread([this] { Run(); });
        }
    }
    ~Rows() {
        channel_.Cancel();
        if (runner_.joinable()) {
            py::gil_scoped_release unlocked;
            runner_.join();
        }
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // The rows (or addresses) of the next batch as a list (empty when the batch held
    // failures only); None at the end of the run.
    py::object Take() {
        taken_ = true;
        if (!TakeBatch()) return py::none();
        py::list made = types_.address ? Addresses() : RowList();
        batch_ = Batch{};
        members_.clear();
        return made;
    }
    // Everything the run gives, in one list.
    py::list TakeAll() {
        py::list all;
        for (;;) {
            py::object batch = Take();
            if (batch.is_none()) return all;
            if (all.empty()) {
                all = py::reinterpret_steal<py::list>(batch.release());
            } else {
                for (const py::handle item : batch) all.append(item);
            }
        }
    }
    // Everything the run gives, as columns in the order of the fields of Row (file, line,
    // block, text) or Address (file, line, text, street, city, state, zip, zip5; start and
    // end are None for files): each text field a list of str, each number field a
    // bytearray of native int64 numbers. Costs far less than a named tuple per row. None
    // when the run has been iterated already.
    py::object TakeColumns() {
        if (taken_) return py::none();
        taken_ = true;
        const bool addresses = static_cast<bool>(types_.address);
        Columns columns(addresses ? 7 : 2, addresses ? 1 : 2);
        while (TakeBatch()) {
            addresses ? AddressColumns(columns) : RowColumns(columns);
            batch_ = Batch{};
            members_.clear();
        }
        std::vector<py::object> numbers;
        for (const std::vector<std::int64_t>& column : columns.numbers) {
            PyObject* made = PyByteArray_FromStringAndSize(
                reinterpret_cast<const char*>(column.data()),
                static_cast<Py_ssize_t>(column.size() * sizeof(std::int64_t)));
            if (made == nullptr) throw py::error_already_set();
            numbers.push_back(py::reinterpret_steal<py::object>(made));
        }
        const std::vector<py::list>& texts = columns.texts;
        if (addresses) {
            return py::make_tuple(texts[0], numbers[0], texts[1], texts[2], texts[3], texts[4],
                                  texts[5], texts[6]);
        }
        return py::make_tuple(texts[0], numbers[0], numbers[1], texts[1]);
    }
    py::list Errors() const { return errors_; }
    py::list Notices() const { return notices_; }

  private:
    // On the run's thread: the folders listed, then the pool over the inputs.
    void Run() {
        try {
            Batch failures;
            FolderFailures unlisted(failures);
            const FileChoice choice(options_.ext, options_.globs);
            FolderFiles folders(choice, options_.followLinks);
            for (std::size_t i = 0; i < given_.size(); ++i) {
                GivenInput& input = given_[i];
                if (input.listed) {
                    inputs_.push_back({input.path, std::nullopt, true});
                    origins_.push_back(kNoInput);
                } else if (!input.content && folders.IsFolder(input.path)) {
                    for (std::string& file : unlisted.List(folders, input.path)) {
                        inputs_.push_back({std::move(file), std::nullopt, true});
                        origins_.push_back(kNoInput);
                    }
                } else {
                    RunInput run{input.path, std::nullopt, false};
                    run.content = input.content;
                    inputs_.push_back(std::move(run));
                    origins_.push_back(static_cast<std::uint32_t>(i));
                }
            }
            if (!failures.errors.empty()) channel_.Push(std::move(failures));
            ParallelLimits limits;
            limits.threads = options_.threads;
            limits.input.documents = !options_.raw;
            if (!choice.TakesAll()) {
                limits.input.takesMember = [&choice](std::string_view member) {
                    return choice.TakesMember(member);
                };
            }
            // Between the pages of a scan, the run stops when Python no longer wants it (the
            // iterator dropped, Ctrl-C); on the calling thread, Python's signals are
            // answered there.
            limits.input.readingScan = [this](const std::string&, int, bool) {
                if (here_) {
                    py::gil_scoped_acquire locked;
                    if (PyErr_CheckSignals() != 0) {
                        PyErr_Fetch(&interrupted_.type, &interrupted_.value, &interrupted_.trace);
                        channel_.Cancel();
                    }
                }
                if (channel_.Cancelled()) throw OperationAbandoned();
            };
            RunExtractionInParallel(inputs_, sink_, mode_, limits);
            sink_.Publish();
            channel_.Close();
        } catch (const OperationAbandoned&) {
            channel_.Close();
        } catch (...) {
            channel_.Close(std::current_exception());
        }
    }

    // Waits for the next batch without the interpreter's lock, answering signals (Ctrl-C)
    // meanwhile. False at the end of the run.
    bool TakeBatch() {
        for (;;) {
            bool ready = false;
            std::optional<Batch> batch;
            if (here_) {
                batch = channel_.Pop(std::chrono::milliseconds(0), ready);
            } else {
                py::gil_scoped_release unlocked;
                batch = channel_.Pop(std::chrono::milliseconds(100), ready);
            }
            if (!ready) {
                if (PyErr_CheckSignals() != 0) throw py::error_already_set();
                continue;
            }
            if (!batch) {
                if (std::exception_ptr failure = channel_.Failure())
                    std::rethrow_exception(failure);
                return false;
            }
            batch_ = std::move(*batch);
            for (const Batch::Error& error : batch_.errors) {
                py::object name =
                    error.input == kNoInput
                        ? py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(
                              error.name.data(), static_cast<Py_ssize_t>(error.name.size())))
                        : NameOf(error.input, error.member);
                if (!name) throw py::error_already_set();
                (error.notice ? notices_ : errors_)
                    .append(types_.error(name, TextOf(error.description)));
            }
            return true;
        }
    }

    // The `file` of the rows of an input: the name Python gave, or a listed file's path;
    // an archive member's is its archive's followed by "/MEMBER".
    py::object NameOf(std::uint32_t input, std::uint32_t member) {
        if (names_.size() < inputs_.size()) names_.resize(inputs_.size());
        py::object& name = names_[input];
        if (!name) {
            if (origins_[input] != kNoInput) {
                name = given_[origins_[input]].name;
            } else {
                const std::string& path = inputs_[input].name;
                name = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(
                    path.data(), static_cast<Py_ssize_t>(path.size())));
                if (!name) throw py::error_already_set();
            }
        }
        if (member == kNoMember) return name;
        if (members_.size() < batch_.members.size()) members_.resize(batch_.members.size());
        py::object& named = members_[member];
        if (!named) {
            const std::string& suffix = batch_.members[member];
            py::object rest = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(
                suffix.data(), static_cast<Py_ssize_t>(suffix.size())));
            if (!rest) throw py::error_already_set();
            named = py::reinterpret_steal<py::object>(PyUnicode_Concat(name.ptr(), rest.ptr()));
            if (!named) throw py::error_already_set();
        }
        return named;
    }

    py::list RowList() {
        py::list rows(batch_.rows.size());
        std::size_t at = 0;
        for (std::size_t i = 0; i < batch_.rows.size(); ++i) {
            const Batch::Row& row = batch_.rows[i];
            py::object made = MakeTuple(
                types_.row, {NameOf(row.input, row.member), NumberOf(row.line), NumberOf(row.block),
                             TextOf({batch_.text.data() + at, row.size})});
            PyList_SET_ITEM(rows.ptr(), static_cast<Py_ssize_t>(i), made.release().ptr());
            at += row.size;
        }
        return rows;
    }

    // The parts of one address, as Address holds them (its bytes in the batch or in `text`).
    struct AddressParts {
        const Batch::Row* first;  // the group's first row: its input and member
        std::uint64_t line;       // of the ZIP code
        std::string_view text, street, city, state, zip, zip5;
    };

    // Calls `each` with one AddressParts per group of the batch: the ZIP line and the lines
    // right above it up to a blank one, joined by LF, and the parts of the address read
    // from them as the records have them (a unit on a line of its own joins the street
    // after a comma).
    template <class Each>
    void ForEachAddress(Each&& each) {
        std::size_t at = 0;
        std::size_t i = 0;
        std::string text;
        std::string street;
        std::vector<std::string_view> block;  // the group's lines kept
        while (i < batch_.rows.size()) {
            const Batch::Row& first = batch_.rows[i];
            text.clear();
            block.clear();
            std::string_view zipLine;
            std::size_t zipAt = 0;  // the ZIP line's place in `block`
            std::size_t end = i;
            for (; end < batch_.rows.size() && batch_.rows[end].block == first.block; ++end) {
                const Batch::Row& row = batch_.rows[end];
                const std::string_view bytes(batch_.text.data() + at, row.size);
                at += row.size;
                if (row.line < row.anchor &&
                    bytes.find_first_not_of(" \t") == std::string_view::npos) {
                    text.clear();
                    block.clear();
                    continue;
                }
                if (!block.empty()) text.push_back('\n');
                text += bytes;
                block.push_back(bytes);
                if (row.line == row.anchor || row.anchor == 0) {
                    zipLine = bytes;
                    zipAt = block.size() - 1;
                }
            }
            Zip::LineContext context;
            context.line = zipLine;
            for (std::size_t k = zipAt; k > 0 && context.aboveCount < 3; --k) {
                context.above[static_cast<std::size_t>(context.aboveCount++)] = block[k - 1];
            }
            Address::AddressParts parts;
            AddressParts found{&first,
                               first.anchor ? first.anchor : first.line,
                               text,
                               {},
                               {},
                               {},
                               LastWord(zipLine),
                               {}};
            street.clear();
            if (Address::ReadAddress(context, parts)) {
                street.assign(parts.street);
                if (!parts.unit.empty()) {
                    if (!street.empty()) street += ", ";
                    street += parts.unit;
                }
                found.street = street;
                found.city = parts.city;
                found.state = parts.state;
                found.zip = parts.zip;
                found.zip5 = parts.zip5;
            }
            each(found);
            i = end;
        }
    }

    py::list Addresses() {
        py::list addresses;
        const py::object none = py::none();
        ForEachAddress([&](const AddressParts& a) {
            addresses.append(MakeTuple(
                types_.address, {NameOf(a.first->input, a.first->member), NumberOf(a.line),
                                 TextOf(a.text), TextOf(a.street), TextOf(a.city), TextOf(a.state),
                                 TextOf(a.zip), TextOf(a.zip5), none, none}));
        });
        return addresses;
    }

    // The columns the batches are gathered into: a list of str per text field, the bytes
    // of native int64 numbers per number field.
    struct Columns {
        std::vector<py::list> texts;
        std::vector<std::vector<std::int64_t>> numbers;
        Columns(std::size_t textCount, std::size_t numberCount)
            : texts(textCount), numbers(numberCount) {}
        static void Add(py::list& column, py::object value) {
            if (PyList_Append(column.ptr(), value.ptr()) != 0) throw py::error_already_set();
        }
    };

    void RowColumns(Columns& columns) {
        std::size_t at = 0;
        for (const Batch::Row& row : batch_.rows) {
            Columns::Add(columns.texts[0], NameOf(row.input, row.member));
            Columns::Add(columns.texts[1], TextOf({batch_.text.data() + at, row.size}));
            columns.numbers[0].push_back(static_cast<std::int64_t>(row.line));
            columns.numbers[1].push_back(static_cast<std::int64_t>(row.block));
            at += row.size;
        }
    }

    void AddressColumns(Columns& columns) {
        ForEachAddress([&](const AddressParts& a) {
            Columns::Add(columns.texts[0], NameOf(a.first->input, a.first->member));
            const std::string_view texts[] = {a.text, a.street, a.city, a.state, a.zip, a.zip5};
            for (std::size_t k = 0; k < std::size(texts); ++k) {
                Columns::Add(columns.texts[k + 1], TextOf(texts[k]));
            }
            columns.numbers[0].push_back(static_cast<std::int64_t>(a.line));
        });
    }

    std::vector<GivenInput> given_;
    RunOptions options_;
    Types types_;
    FixedModeSource mode_;
    std::vector<RunInput> inputs_;  // written by the run's thread before the run
    Channel channel_;
    BatchSink sink_;
    const bool here_;
    struct {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* trace = nullptr;
    } interrupted_;  // what a signal raised during a run on the calling thread (Ctrl-C)
    std::vector<std::uint32_t> origins_;  // per input: its GivenInput, or kNoInput when listed
    std::vector<py::object> names_;       // per input: its `file`, made when first needed
    std::vector<py::object> members_;     // per member of the batch: its `file`
    py::list errors_;
    py::list notices_;
    Batch batch_;
    bool taken_ = false;  // Take() has given rows
    std::thread runner_;
};

// An input as Python gives it: (the path's or name's bytes, the rows' file, the content as
// bytes or None); or the bytes of the path of a file that a listing showed to be a
// regular file (a folder's file, a glob's match), named by its path.
GivenInput GivenOf(const py::handle& item) {
    GivenInput input;
    if (PyBytes_Check(item.ptr())) {
        input.path.assign(PyBytes_AS_STRING(item.ptr()),
                          static_cast<std::size_t>(PyBytes_GET_SIZE(item.ptr())));
        input.listed = true;
        return input;
    }
    const auto entry = py::reinterpret_borrow<py::tuple>(item);
    input.path = entry[0].cast<std::string>();
    input.name = py::reinterpret_borrow<py::object>(entry[1]);
    if (!entry[2].is_none()) {
        char* bytes = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_AsStringAndSize(entry[2].ptr(), &bytes, &size) != 0) {
            throw py::error_already_set();
        }
        input.holder = py::reinterpret_borrow<py::object>(entry[2]);
        input.content = std::string_view(bytes, static_cast<std::size_t>(size));
    }
    return input;
}

// The cores this process may use, worked out once: reading the control group's quota costs
// more than scanning a small document.
int Cores() {
    static const int cores = UsableCores();
    return cores;
}

// The package's Row, FileError and Address, set once at its import, for the entry called
// most often. Never freed: the module stays loaded until the process ends.
Types* registered = nullptr;

// extract_bytes(content, mode, above, below, strict, raw): the rows of one document in
// memory, read on the calling thread, as a list when it was read without a failure or a
// notice, else (rows, errors, notices). A plain CPython function taking its arguments as
// they come: a call costs far less than through pybind11's argument conversion, which
// for a small document weighs as much as the scan. Python has checked the options.
PyObject* ExtractBytes(PyObject*, PyObject* const* args, Py_ssize_t count) {
    try {
        if (count != 6 || registered == nullptr || !PyBytes_Check(args[0])) {
            throw py::type_error(
                "extract_bytes(content: bytes, mode, above, below, strict, raw), after the "
                "package's register_types()");
        }
        const long mode = PyLong_AsLong(args[1]);
        const long long above = PyLong_AsLongLong(args[2]);
        const long long below = PyLong_AsLongLong(args[3]);
        const int strict = PyObject_IsTrue(args[4]);
        const int raw = PyObject_IsTrue(args[5]);
        if (PyErr_Occurred() != nullptr || strict < 0 || raw < 0) throw py::error_already_set();
        static PyObject* const name = PyUnicode_InternFromString("(bytes)");
        if (name == nullptr) throw py::error_already_set();
        std::vector<GivenInput> given(1);
        given[0].path = "(bytes)";
        given[0].name = py::reinterpret_borrow<py::object>(name);
        given[0].holder = py::reinterpret_borrow<py::object>(args[0]);
        given[0].content = std::string_view(PyBytes_AS_STRING(args[0]),
                                            static_cast<std::size_t>(PyBytes_GET_SIZE(args[0])));
        RunOptions options{static_cast<int>(mode),
                           std::to_string(above),
                           std::to_string(below),
                           strict != 0,
                           raw != 0,
                           1,
                           "*",
                           {}};
        Rows run(std::move(given), std::move(options),
                 Types{registered->row, registered->error, {}}, true);
        py::list found = run.TakeAll();
        if (run.Errors().empty() && run.Notices().empty()) return found.release().ptr();
        return py::make_tuple(found, run.Errors(), run.Notices()).release().ptr();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return nullptr;
    }
}

PyMethodDef fastFunctions[] = {
    {"extract_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ExtractBytes)),
     METH_FASTCALL,
     "extract_bytes(content, mode, above, below, strict, raw): the rows of a document in\n"
     "memory as a list, or (rows, errors, notices) when it failed or was passed over."},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

PYBIND11_MODULE(_tarnwell, m) {
    m.doc() = "The engine of tarnwell; use the package `tarnwell`, not this module.";
    py::class_<Rows>(m, "Run",
                     "A run of the engine: take() gives the rows (or addresses) of its next\n"
                     "batch of files, in input order, and None at its end; `errors` lists a\n"
                     "FileError(file, message) for each input that could not be read and\n"
                     "`notices` one for each input passed over, as take() reaches it.")
        .def("take", &Rows::Take)
        .def("take_columns", &Rows::TakeColumns,
             "Everything the run gives as columns: a list of str per text field, a bytearray\n"
             "of native int64 numbers per number field, in the fields' order; None once\n"
             "take() has been called.")
        .def_property_readonly("errors", &Rows::Errors,
                               "FileError(file, message) per input that could not be read")
        .def_property_readonly("notices", &Rows::Notices,
                               "FileError(file, message) per input passed over");
    m.def(
        "run",
        [](const py::list& inputs, int mode, long long above, long long below, bool strict,
           bool raw, int threads, const std::string& ext, const std::vector<std::string>& globs,
           py::object rowType, py::object errorType, py::object addressType, bool followLinks) {
            std::vector<GivenInput> given;
            given.reserve(inputs.size());
            bool inMemory = !inputs.empty();
            for (const py::handle item : inputs) {
                given.push_back(GivenOf(item));
                inMemory = inMemory && given.back().content.has_value();
            }
            // Documents in memory are read one at a time on the calling thread: a document
            // is never cut into ranges, so more threads would only wait.
            if (inMemory) threads = 1;
            RunOptions options{mode,
                               std::to_string(above),
                               std::to_string(below),
                               strict,
                               raw,
                               threads,
                               ext,
                               globs,
                               followLinks};
            Types types{std::move(rowType), std::move(errorType),
                        addressType.is_none() ? py::object() : std::move(addressType)};
            return new Rows(std::move(given), std::move(options), std::move(types), inMemory);
        },
        py::arg("inputs"), py::arg("mode"), py::arg("above"), py::arg("below"), py::arg("strict"),
        py::arg("raw"), py::arg("threads"), py::arg("ext"), py::arg("globs"), py::arg("row_type"),
        py::arg("error_type"), py::arg("address_type"), py::arg("follow_links") = false,
        py::return_value_policy::take_ownership);
    m.def(
        "extract_one",
        [](const py::handle& input, int mode, long long above, long long below, bool strict,
           bool raw, int threads, py::object rowType, py::object errorType,
           py::object addressType) {
            std::vector<GivenInput> given;
            given.push_back(GivenOf(input));
            const bool inMemory = given.back().content.has_value();
            RunOptions options{mode,
                               std::to_string(above),
                               std::to_string(below),
                               strict,
                               raw,
                               inMemory ? 1 : threads,
                               "*",
                               {}};
            Types types{std::move(rowType), std::move(errorType),
                        addressType.is_none() ? py::object() : std::move(addressType)};
            Rows run(std::move(given), std::move(options), std::move(types), inMemory);
            py::list found = run.TakeAll();
            if (run.Errors().empty() && run.Notices().empty()) return py::object(found);
            return py::object(py::make_tuple(found, run.Errors(), run.Notices()));
        },
        py::arg("input"), py::arg("mode"), py::arg("above"), py::arg("below"), py::arg("strict"),
        py::arg("raw"), py::arg("threads"), py::arg("row_type"), py::arg("error_type"),
        py::arg("address_type"),
        "One input's rows (or addresses) as a list when it was read without a failure or a\n"
        "notice; else (found, errors, notices): the whole run, without an iterator.");
    m.def(
        "list_files",
        [](const std::string& folder, const std::string& ext, const std::vector<std::string>& globs,
           bool followLinks) {
            Batch failures;
            std::vector<std::string> files;
            {
                py::gil_scoped_release unlocked;
                const FileChoice choice(ext, globs);
                FolderFiles folders(choice, followLinks);
                files = FolderFailures(failures).List(folders, folder);
            }
            py::list listed;
            for (const std::string& file : files) listed.append(py::bytes(file));
            py::list unlisted;
            for (const Batch::Error& error : failures.errors) {
                unlisted.append(py::make_tuple(py::bytes(error.name), TextOf(error.description)));
            }
            return py::make_tuple(listed, unlisted);
        },
        py::arg("folder"), py::arg("ext"), py::arg("globs"), py::arg("follow_links") = false,
        "The files a run adds for `folder`, as the command line lists them, and the folders\n"
        "that could not be listed as (folder, message).");
    m.def(
        "register_types",
        [](py::object row, py::object error, py::object address) {
            if (registered == nullptr) registered = new Types;
            *registered = Types{std::move(row), std::move(error), std::move(address)};
        },
        py::arg("row_type"), py::arg("error_type"), py::arg("address_type"),
        "Sets the Row, FileError and Address types extract_bytes() makes.");
    if (PyModule_AddFunctions(m.ptr(), fastFunctions) != 0) throw py::error_already_set();
    m.def("usable_cores", &Cores,
          "The cores this process may use: its CPU affinity, within its cgroup CPU quota\n"
          "(worked out once per process).");
}
