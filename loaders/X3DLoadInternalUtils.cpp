/*
 * Attaches fields and routes made in code to a node, holding each new object in a unique_ptr until
 * the node has it, so that an exception on the way frees it.
 */
#include "loaders/X3DLoadInternalUtils.h"

#include <memory>

#include "base/TavrelExceptions.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DRoutes.h"

namespace tavrel {

void AddCustomField(TX3DNode* Node, TX3DField* Field) {
  // Field is taken over at once: it is freed even when the node refuses it, so the caller must not
  // touch it after an error.
  std::unique_ptr<TX3DField> Owned(Field);
  if (!Node->InterfaceDeclarations())
    throw EInternalError("AddCustomField: " + Node->DescriptiveName() + " takes no user-defined fields");
  auto Declaration = std::make_unique<TX3DInterfaceDeclaration>(Node);
  Declaration->SetFieldOrEvent(Owned.release());
  Field->SetParentInterfaceDeclaration(Declaration.get());
  TX3DInterfaceDeclaration* D = Declaration.get();
  Node->InterfaceDeclarations()->Add(D);  // the node's list owns it from here
  Declaration.release();
  Node->AddInterfaceDeclaration(D);
}

TX3DRoute* AddRouteFromTo(TX3DNode* RouteOwner, TX3DFieldOrEvent* Source, TX3DFieldOrEvent* Destination) {
  auto Route = std::make_unique<TX3DRoute>();
  Route->SetSourceDirectly(Source);
  Route->SetDestinationDirectly(Destination);
  RouteOwner->AddRoute(Route.get());  // the node owns it from here
  return Route.release();
}

}  // namespace tavrel
