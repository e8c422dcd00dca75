// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client list of the Monitor page: one row per client the server announced, in the order
// of announcement, one column per column type (0 write access, 1 configuration access, 2 IP,
// 3 client ID, 4 always empty, 5 version, 6 time saved, 7 money saved, 8 status, 9 whether it
// holds the current phrase file: blank while the server has not said). The window
// orders, hides and sizes the columns; the model only holds and shows the records.
//
// A client is found by its ID, ignoring ASCII case, except when the server reports it gone,
// which needs the exact ID. Updates may be collected in a batch (BeginBatch/EndBatch): rows
// added and changed within it reach the views as one insertion and one change when the
// outermost batch ends, so a burst of server notices costs the views one update.
//
// Texts (headers, status) come by number from a text source, so the language engine can
// supply them; without one they are empty. Main thread only.
#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/admin/ClientRecord.h"

namespace vnt::manager {

class ClientListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum ColumnType {
        kWriteColumn = 0,
        kConfigColumn = 1,
        kIpColumn = 2,
        kComputerColumn = 3,
        kUnusedColumn = 4,
        kVersionColumn = 5,
        kTimeSavedColumn = 6,
        kMoneySavedColumn = 7,
        kStatusColumn = 8,
        kFileColumn = 9,
        kColumnCount = 10,
    };
    enum Role {
        kConnectedRole = Qt::UserRole + 1,  // bool: the window draws other rows grey
        kBlockedRole,                       // bool
        kClientIdRole,                      // QString
    };
    using TextSource = std::function<QString(int textNumber)>;

    explicit ClientListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetTextSource(TextSource texts);

    // A client was announced or changed; a record that does not say whether the client holds
    // the current file keeps what the row knew. Returns the change of ConnectedCount: +1 for a
    // new, reconnected or unblocked client, -1 for one newly blocked or gone, else 0.
    int AddOrUpdateClient(const ClientRecord& record);
    // The rows of clients that are connected and not blocked.
    int ConnectedCount() const { return connectedCount_; }
    // Whether the client with this ID (any case) holds the current phrase file; unknown IDs are
    // ignored.
    void SetFileFreshness(const QString& id, bool current);
    // The server reports the client with exactly this ID gone; unknown IDs are ignored.
    void SetClientDisconnected(const QString& id);
    // New statistics of the client with this ID (any case); unknown IDs are ignored.
    void UpdateClientStats(const QString& id, const QString& timeSaved, const QString& moneySaved);
    // The client that holds the phrase file's edit lock (empty: nobody). False when unchanged.
    bool SetEditingBy(const QString& id);
    QString EditingBy() const { return editingBy_; }
    void SetDefWrite(bool on);
    void SetDefConfig(bool on);
    bool DefWrite() const { return defWrite_; }
    bool DefConfig() const { return defConfig_; }
    void ClearClients();

    void SetCanWrite(int row, bool on);
    void SetCanConfig(int row, bool on);
    const ClientRecord& Client(int row) const { return rows_[static_cast<size_t>(row)]; }
    // Every record, those of an unfinished batch included.
    const std::vector<ClientRecord>& Clients() const { return rows_; }
    // The row of the client: exact ID, or ignoring ASCII case; -1 when there is none.
    int RowOfExactId(const QString& id) const;
    int RowOfId(const QString& id) const;
    // Text number of the client's status: blocked 43, editing 42, connected 40, else 41.
    int ClientStatusText(int row) const;
    // Text number of the file column: current 44, outdated 45; 0 while unknown.
    int FileStateText(int row) const;

    void BeginBatch();
    void EndBatch();
    // Shows the views what a running batch changed so far (before a message box, say).
    void Flush();

  private:
    void MarkChanged(int row);
    QVariant DisplayText(const ClientRecord& client, int row, int column) const;

    std::vector<ClientRecord> rows_;
    std::unordered_map<std::string, int> rowOfFoldedId_;
    int connectedCount_ = 0;
    int shownRows_ = 0;  // rows the views know of; later ones wait for the batch's end
    int batchDepth_ = 0;
    int firstChanged_ = -1, lastChanged_ = -1;
    QString editingBy_;
    bool defWrite_ = false, defConfig_ = false;
    TextSource texts_;
};

}  // namespace vnt::manager
