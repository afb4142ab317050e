// The X3D grouping nodes' base: children added and removed at run time through the addChildren
// and removeChildren events or from code, and the bounds given in the file. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include "math/TavrelBoxes.h"

namespace tavrel {

class TAbstractGroupingNode : public TAbstractGroupingNodeGen {
  TAVREL_X3D_NODE(TAbstractGroupingNode, TAbstractGroupingNodeGen)
 public:
  explicit TAbstractGroupingNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class TAbstractGroupingNodeBoundedFunctionality : public TBoundedNodeFunctionality {
    TAVREL_CLASS(TAbstractGroupingNodeBoundedFunctionality, TBoundedNodeFunctionality)
   public:
    using TBoundedNodeFunctionality::TBoundedNodeFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override {
      return new TAbstractGroupingNodeBoundedFunctionality(Parent);
    }
    TBox3D BBox() const;
    bool BBoxDisplay() const;
    bool Visible() const;
  };

  // Appends Node to children (unless it is there and duplicates are not allowed).
  void AddChildren(TX3DNode* Node, bool AllowDuplicates = false);
  void AddChildrenArray(const std::vector<TX3DNode*>& Nodes, bool AllowDuplicates);
  void RemoveChildren(TX3DNode* Node);
  void RemoveChildrenArray(const std::vector<TX3DNode*>& Nodes);

 private:
  void EventAddChildrenReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EventRemoveChildrenReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
