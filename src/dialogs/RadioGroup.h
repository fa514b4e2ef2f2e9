#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A radio group as the forms know it: framed choices with one index, -1 when
// none is chosen. With several columns the items fill them column by column.
class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr,
               int columns = 1);

    int ItemIndex() const;
    // An index outside the items clears the choice.
    void SetItemIndex(int index);
    int Count() const;
    QRadioButton* Item(int index) const;

  private:
    QButtonGroup* buttons_;
};
