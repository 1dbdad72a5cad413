#pragma once

#include "editing/Arrange.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace quillmark::editing {
struct CommandState;
}

namespace quillmark::panels {

class InstructionBox;

// The Arrange menu's commands as links of a panel, one instruction box each whose whole text is
// the link. A link shows only while the selection allows its command: the align links and
// Centre on Card with anything selected, the distribute links with three units or more.
class ArrangeLinks : public QWidget
{
public:
    ArrangeLinks(std::function<void(editing::ArrangeCommand)> run, QWidget* parent);

    void showFor(const editing::CommandState& state);

private:
    struct Link
    {
        InstructionBox* box;
        editing::ArrangeCommand command;
    };
    std::vector<Link> m_links;
};

} // namespace quillmark::panels
