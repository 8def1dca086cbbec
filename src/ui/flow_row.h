#pragma once
// A left-to-right row that continues on the next line when the next item would not fit.
namespace qm::ui {

class FlowRow {
  public:
    // Call before drawing each item, with the width the item will take.
    void next(float width);

  private:
    bool first_ = true;
};

}  // namespace qm::ui
