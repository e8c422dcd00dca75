// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header of the client table. The write and configuration columns carry a check box (the
// server's default for new clients, read from the model's header check state) left of their
// text, and a small button at their right end that applies that state to every client. Both
// columns show their hint while the mouse rests on their header, and a heading cut for want of
// room shows its whole text there. Sections are movable; the box and the button follow their
// column wherever it is moved.
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <array>

namespace vnt::manager {

class ClientHeaderView : public QHeaderView {
    Q_OBJECT
  public:
    explicit ClientHeaderView(QWidget* parent = nullptr);

    // Where the check box of a check column is drawn, in the header's viewport.
    QRect CheckBoxRect(int logicalIndex) const;
    QToolButton& ApplyButton(int columnType) const;
    void SetApplyCaption(const QString& caption);
    void SetApplyButtonsEnabled(bool on);
    // The hint over a section's header: the check columns' own, a cut heading's whole text,
    // else empty.
    QString HintOf(int logicalIndex) const;
    // The section's heading as it is drawn at the section's width now, with "…" where it is cut.
    QString ShownText(int logicalIndex) const;
    void SetHints(const QString& writeHint, const QString& configHint);
    // Puts the buttons at the right end of their sections, as the sections are now.
    void PlaceButtons();

  signals:
    // The administrator clicked the header check box of the write or configuration column.
    void checkBoxClicked(int columnType, bool checked);
    void applyClicked(int columnType);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static bool HasCheckBox(int logicalIndex);
    bool IsChecked(int logicalIndex) const;
    QSize CheckBoxSize() const;
    // The check column whose box is at the point; -1 when there is none.
    int CheckBoxAt(const QPoint& point) const;
    void PaintCheckSection(QPainter* painter, const QRect& rect, int logicalIndex) const;
    void PaintTextSection(QPainter* painter, const QRect& rect, int logicalIndex) const;
    // How the style draws the section as it is now (its sort arrow included).
    QStyleOptionHeader SectionOption(const QRect& rect, int logicalIndex) const;
    // The room for the heading in the section's rectangle: beside the sort arrow, or between the
    // check box and the button.
    QRect LabelRect(const QStyleOptionHeader& header, int logicalIndex) const;
    QRect CheckBoxRectIn(const QRect& section) const;
    static int ButtonWidth(const QToolButton& button);
    // The section in the header's viewport.
    QRect SectionRect(int logicalIndex) const;
    QString Elided(const QString& text, const QRect& label) const;
    void PlaceButton(QToolButton& button, int logicalIndex);

    std::array<QToolButton*, 2> buttons_{};  // by column type: write, configuration
    std::array<QString, 2> hints_;
};

}  // namespace vnt::manager
