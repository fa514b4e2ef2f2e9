#pragma once

#include <QListWidget>

// The port list: a single-selection list box that keeps its entries sorted
// as whole texts. Like a list box of the system, a click never leaves it
// without a selection (Qt would let Ctrl+click deselect the entry).
class PortListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit PortListBox(QWidget* parent = nullptr);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};
