#include "app/FileSummary.h"

#include "app/ConsoleHost.h"

namespace tarnwell {

void FileSummary::StartFile(std::string_view name) {
    EndFile();
    out_.StopIfFailed();
    open_ = true;
    name_ = name;
    rows_ = 0;
    failedBefore_ = failedReads_();
}

void FileSummary::EndFile() {
    if (!open_) return;
    open_ = false;
    if (failedReads_() != failedBefore_) return;
    switch (kind_) {
        case Kind::WithAddresses:
            if (rows_ > 0) out_.Write(NameField(name_, nullAfterName_, '\n'));
            break;
        case Kind::WithoutAddress:
            if (rows_ == 0) out_.Write(NameField(name_, nullAfterName_, '\n'));
            break;
        case Kind::Count:
            out_.Write(NameField(name_, nullAfterName_, ':'));
            out_.Write(std::to_string(rows_));
            out_.Put('\n');
            break;
    }
}

}  // namespace tarnwell
