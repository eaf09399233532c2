#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <string>
#include <vector>

#include "inputs/InputListView.h"

namespace tarnwell {

// The input file list (ListView1): one column of paths, as they were added.
class InputFilesModel : public QAbstractListModel, public InputListView {
    Q_OBJECT

  public:
    explicit InputFilesModel(QObject* parent = nullptr);

    // The view whose selection names the selected entry.
    void SetSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }
    void SetHeaderText(const QString& text);

    // InputListView (positions 1 to Count()).
    int Count() override { return static_cast<int>(paths_.size()); }
    std::string Text(int position) override;
    void Append(const std::string& path) override;
    void RemoveAt(int position) override;
    void Clear() override;
    int SelectedPosition() override;
    std::vector<int> SelectedPositions() override;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<std::string> paths_;  // UTF-8, in list order
    QString header_;
    QPointer<QItemSelectionModel> selection_;
};

}  // namespace tarnwell
