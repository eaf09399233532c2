// The extension module behind the Python package `tarnwell`: runs the engine's thread pool
// over paths and documents in memory, and hands the rows to Python as they come, in input
// order. The pool runs on a thread of its own without the interpreter's lock; Python only
// waits for whole batches of rows.
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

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

#include "engine/ModeSource.h"
#include "engine/OpenInput.h"
#include "engine/Scan.h"
#include "engine/Text.h"
#include "engine/run/ParallelRun.h"
#include "inputs/AddFolder.h"
#include "inputs/PathList.h"
#include "platform/PosixFileSystem.h"
#include "window/ErrorReport.h"

namespace py = pybind11;

namespace {

using namespace tarnwell;

// Rows of whole files, ready for Python, and the failures met on the way.
struct Batch {
    struct Row {
        std::uint32_t input;  // position in the run's inputs, from 0
        std::uint32_t size;   // of its bytes in `text`
        std::uint64_t line;
        std::uint64_t block;
    };
    struct Error {
        std::uint32_t input;  // none (-1) for a folder that could not be listed
        std::string name;     // for an input that is no input of the run
        std::string description;
    };
    std::string text;  // the rows' bytes, one after the other
    std::vector<Row> rows;
    std::vector<Error> errors;

    std::size_t Cost() const { return text.size() + rows.size() * sizeof(Row); }
};

constexpr std::uint32_t kNoInput = static_cast<std::uint32_t>(-1);
constexpr std::size_t kBatchBytes = std::size_t(256) << 10;
// Batches Python has not taken yet wait up to about this much; past it the run waits.
constexpr std::size_t kMostWaitingBytes = std::size_t(64) << 20;

// Hands batches from the run's thread to Python's.
class Channel {
  public:
    // Throws OperationAbandoned once Python no longer wants the rows.
    void Push(Batch&& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || waitingBytes_ < kMostWaitingBytes; });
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
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::size_t waitingBytes_ = 0;
    bool closed_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

// Receives the run in input order and publishes whole files: the rows of a file whose
// reading fails part-way are taken back before Python sees any of them.
class BatchSink final : public RunSink, public ErrorReporter {
  public:
    explicit BatchSink(Channel& channel) : channel_(channel) {}

    void SelectInput(int position, std::string_view) override {
        if (batch_.Cost() >= kBatchBytes) Publish();
        current_ = static_cast<std::uint32_t>(position - 1);
        seen_.clear();
    }
    void BeginFile(int, std::string_view) override {
        fileRows_ = batch_.rows.size();
        fileText_ = batch_.text.size();
        fileBlock_ = block_;
    }
    void AppendRow(std::string_view row) override { AppendScannedRow(row, {}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        if (origin.groupStart || block_ == 0) ++block_;
        batch_.text.append(row);
        batch_.rows.push_back(
            {current_, static_cast<std::uint32_t>(row.size()), origin.line, block_});
        if (batch_.rows.size() % 4096 == 0 && channel_.Cancelled()) throw OperationAbandoned();
    }
    void TakeBackFileRows() override {
        batch_.rows.resize(fileRows_);
        batch_.text.resize(fileText_);
        block_ = fileBlock_;
    }
    ErrorReporter& Reporter() override { return *this; }
    // A cause is listed once per input, however often it recurs.
    void Report(const ErrorReportEntry& entry) override {
        if (seen_.insert(entry.description).second) {
            batch_.errors.push_back({current_, {}, entry.description});
        }
    }
    void Publish() {
        if (batch_.rows.empty() && batch_.errors.empty()) return;
        channel_.Push(std::move(batch_));
        batch_ = Batch{};
    }
    Batch& Pending() { return batch_; }

  private:
    Channel& channel_;
    Batch batch_;
    std::uint32_t current_ = 0;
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
};

// One input as Python gave it: a path (a folder adds the files of its tree), or a document
// in memory under a name.
struct GivenInput {
    std::string path;  // the file system's bytes of the path, or the document's name
    py::object name;   // what the rows' `file` holds
    std::optional<std::string> content;
};

// A folder's files, as the command line adds them; a folder that cannot be listed is
// one failure of its own.
class FolderFiles : public ErrorReporter, public Yielder {
  public:
    explicit FolderFiles(Batch& failures) : failures_(failures) {}
    std::vector<std::string> List(const std::string& folder, const std::string& ext) {
        platform::PosixFileSystem files;
        PathList list;
        Trap trap(*this, tags::kPushButton5);
        name_ = folder;
        AddFolder::AddFolderTreeToList(
            list, files, *this, *this, folder, "*." + ext, &trap,
            [this](const std::string& unlisted, const std::error_code& why) {
                failures_.errors.push_back(
                    {kNoInput, unlisted, "cannot list this folder: " + why.message()});
            });
        return list.TakePaths();
    }
    void Report(const ErrorReportEntry& entry) override {
        failures_.errors.push_back({kNoInput, name_, entry.description});
    }
    void Yield() override {}
    bool DoesNothing() const override { return true; }

  private:
    Batch& failures_;
    std::string name_;
};

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rows of a run, in input order, as Python's iterator; `errors` lists the inputs that
// could not be read, as the iteration reaches them.
class Rows {
  public:
    Rows(std::vector<GivenInput> given, RunOptions options, py::object rowType,
         py::object errorType)
        : given_(std::move(given)),
          options_(std::move(options)),
          rowType_(std::move(rowType)),
          errorType_(std::move(errorType)),
          mode_(options_.mode, options_.above, options_.below, options_.strict),
          sink_(channel_) {
        runner_ = std::thread([this] { Run(); });
    }
    ~Rows() {
        channel_.Cancel();
        py::gil_scoped_release unlocked;
        if (runner_.joinable()) runner_.join();
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // The rows of the next batch, as a list of Row (empty when the batch held failures
    // only); None at the end of the run.
    py::object Take() {
        if (!TakeBatch()) return py::none();
        py::list rows(batch_.rows.size());
        std::size_t at = 0;
        for (std::size_t i = 0; i < batch_.rows.size(); ++i) {
            const Batch::Row& row = batch_.rows[i];
            PyList_SET_ITEM(
                rows.ptr(), static_cast<Py_ssize_t>(i),
                MakeRow(row, std::string_view(batch_.text.data() + at, row.size)).release().ptr());
            at += row.size;
        }
        batch_ = Batch{};
        return rows;
    }
    py::list Errors() const { return errors_; }

  private:
    // On the run's thread: the folders listed, then the pool over the inputs.
    void Run() {
        try {
            Batch failures;
            FolderFiles folders(failures);
            for (std::size_t i = 0; i < given_.size(); ++i) {
                GivenInput& input = given_[i];
                if (!input.content && IsFolder(input.path)) {
                    for (std::string& file : folders.List(input.path, options_.ext)) {
                        inputs_.push_back({std::move(file), std::nullopt, true});
                        origins_.push_back(kNoInput);
                    }
                } else {
                    RunInput run{input.path, std::nullopt, false};
                    if (input.content) run.content = std::string_view(*input.content);
                    inputs_.push_back(std::move(run));
                    origins_.push_back(static_cast<std::uint32_t>(i));
                }
            }
            if (!failures.errors.empty()) channel_.Push(std::move(failures));
            ParallelLimits limits;
            limits.threads = options_.threads;
            limits.input.documents = !options_.raw;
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
            {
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
                        : NameOf(error.input);
                errors_.append(errorType_(name, error.description));
            }
            return true;
        }
    }

    // The `file` of the rows of an input: the name Python gave, or a listed file's path.
    py::object NameOf(std::uint32_t input) {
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
        return name;
    }

    // A Row, made as the tuple it is: its type is a named tuple.
    py::object MakeRow(const Batch::Row& row, std::string_view bytes) {
        // Rows are read as UTF-8 where they are valid UTF-8, else as Windows-1252.
        PyObject* text =
            PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
        if (text == nullptr) {
            PyErr_Clear();
            const std::string utf8 = RowToUtf8(bytes);
            text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
            if (text == nullptr) throw py::error_already_set();
        }
        py::object textObject = py::reinterpret_steal<py::object>(text);
        py::object line = py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(row.line));
        py::object block =
            py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(row.block));
        if (!line || !block) throw py::error_already_set();
        py::object file = NameOf(row.input);
        auto* type = reinterpret_cast<PyTypeObject*>(rowType_.ptr());
        PyObject* made = type->tp_alloc(type, 4);
        if (made == nullptr) throw py::error_already_set();
        PyTuple_SET_ITEM(made, 0, file.release().ptr());
        PyTuple_SET_ITEM(made, 1, line.release().ptr());
        PyTuple_SET_ITEM(made, 2, block.release().ptr());
        PyTuple_SET_ITEM(made, 3, textObject.release().ptr());
        return py::reinterpret_steal<py::object>(made);
    }

    std::vector<GivenInput> given_;
    RunOptions options_;
    py::object rowType_;
    py::object errorType_;
    FixedModeSource mode_;
    Channel channel_;
    BatchSink sink_;
    std::vector<RunInput> inputs_;        // written by the run's thread before the run
    std::vector<std::uint32_t> origins_;  // per input: its GivenInput, or kNoInput when listed
    std::vector<py::object> names_;       // per input: its `file`, made when first needed
    py::list errors_;
    Batch batch_;
    std::thread runner_;
};

}  // namespace

PYBIND11_MODULE(_tarnwell, m) {
    m.doc() = "The engine of tarnwell; use the package `tarnwell`, not this module.";
    py::class_<Rows>(m, "Run",
                     "A run of the engine on threads of its own: take() gives the rows of its\n"
                     "next batch of files, in input order, and None at its end; `errors` lists a\n"
                     "FileError(file, message) for each input that could not be read, as take()\n"
                     "reaches it.")
        .def("take", &Rows::Take)
        .def_property_readonly("errors", &Rows::Errors,
                               "FileError(file, message) per input that could not be read");
    m.def(
        "run",
        [](const py::list& inputs, int mode, long long above, long long below, bool strict,
           bool raw, int threads, const std::string& ext, py::object rowType,
           py::object errorType) {
            std::vector<GivenInput> given;
            given.reserve(inputs.size());
            for (const py::handle item : inputs) {
                const auto entry = item.cast<py::tuple>();
                GivenInput input;
                input.path = entry[0].cast<std::string>();
                input.name = py::reinterpret_borrow<py::object>(entry[1]);
                if (!entry[2].is_none()) input.content = entry[2].cast<std::string>();
                given.push_back(std::move(input));
            }
            RunOptions options{
                mode, std::to_string(above), std::to_string(below), strict, raw, threads, ext};
            return new Rows(std::move(given), std::move(options), std::move(rowType),
                            std::move(errorType));
        },
        py::arg("inputs"), py::arg("mode"), py::arg("above"), py::arg("below"), py::arg("strict"),
        py::arg("raw"), py::arg("threads"), py::arg("ext"), py::arg("row_type"),
        py::arg("error_type"), py::return_value_policy::take_ownership);
    m.def("usable_cores", &UsableCores,
          "The cores this process may use: its CPU affinity, within its cgroup CPU quota.");
}
