#include "dialogs/PortListBox.h"

PortListBox::PortListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
}

QItemSelectionModel::SelectionFlags PortListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    const auto flags = QListWidget::selectionCommand(index, event);
    if (index.isValid() &&
        (flags & (QItemSelectionModel::Toggle | QItemSelectionModel::Deselect))) {
        return QItemSelectionModel::ClearAndSelect;
    }
    return flags;
}
