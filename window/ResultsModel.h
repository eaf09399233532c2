#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Scan.h"
#include "output/Table.h"

namespace tarnwell {

// The results list (ListView2). Rows are stored compactly so that millions fit: all row
// bytes in one arena and one end offset per row, nothing else per row. A row is stored the
// moment it is appended; the view learns of appended rows in batches (AnnouncePending),
// when the window gets to process its events.
class ResultsModel : public QAbstractListModel, public RowSink, public ResultsListView {
    Q_OBJECT

  public:
    explicit ResultsModel(QObject* parent = nullptr);

    void SetSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }
    void SetHeaderText(const QString& text);

    // RowSink: stores the row at once and schedules its announcement to the view.
    void AppendRow(std::string_view row) override;
    // Tells the view about every row stored since the last announcement.
    void AnnouncePending();

    // Table and ResultsListView: every stored row, announced or not.
    int ColumnCount() override { return 1; }
    std::string Header(int column) override;
    std::size_t RowCount() override { return ends_.size(); }
    std::string_view Cell(std::size_t row, int column) override;
    bool IsChecked(std::size_t) override { return true; }
    std::optional<std::size_t> SelectedRow() override;
    void RemoveRow(std::size_t row) override;
    void Clear() override;

    // QAbstractItemModel: the rows announced so far.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    std::size_t ArenaBytes() const { return arena_.size(); }

  private:
    std::string_view Row(std::size_t row) const;

    std::string arena_;                // the bytes of every row, one after the other
    std::vector<std::uint64_t> ends_;  // ends_[i]: offset just past row i; ascending
    std::size_t announced_ = 0;        // rows the view knows of; <= ends_.size()
    bool announcementQueued_ = false;
    QString header_;
    QPointer<QItemSelectionModel> selection_;
};

}  // namespace tarnwell
