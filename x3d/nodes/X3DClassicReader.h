// The reader of the classic (VRML-style) encoding: Inventor 1.0 ascii, VRML 1.0 ascii, VRML 2.0
// utf8 and X3D classic utf8 files, told apart by the signature line, read into a new root node.
//
// Statement errors of a whole file end the reading with a warning, keeping the statements
// before; errors in the header statements, and errors of other classes, reach the caller.
#pragma once

#include <string>

#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

class TStream;

// A new root node owned by the caller; uniquely named when the file declares prototypes.
TX3DRootNode* ReadX3DClassicStream(TStream& Stream, const std::string& BaseUrl);
// The header statements (when TopLevel), then statements until the current token is EndToken
// (tokEnd for a file, tokCloseCurly for a prototype body).
TX3DRootNode* ReadX3DClassicFile(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DToken EndToken, bool TopLevel);
// One node, prototype, route, import or export statement, placed in ParentNode (a root node or
// the owner of ParentField) with Position, which then grows by one.
TX3DFileItem* ReadStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DNode* ParentNode,
                                   TMFNode* ParentField, bool TopLevel, int32_t& Position);
// A node statement (DEF, USE or a node type). NilIfUnresolvedUse: an unresolved or cyclic USE
// warns and gives nullptr instead of raising. AllowCycleAsWeakLink: a USE of a node still being
// read gives that node and sets WasCycle.
TX3DNode* ReadNodeStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool NilIfUnresolvedUse,
                                   bool AllowCycleAsWeakLink, bool& WasCycle);
TX3DNode* ReadNodeStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool NilIfUnresolvedUse);
// The node whose type name is the current token; NodeName is its DEF name or empty.
TX3DNode* ReadNodeClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, const std::string& NodeName);

// Reads a PROTO or EXTERNPROTO statement at its keyword and returns it (the prototype module
// installs it; without it such statements are parse errors).
using TX3DParsePrototypeFunc = TX3DPrototypeBase* (*)(TX3DLexer& Lexer, TX3DReaderNames& Reader);
void SetX3DParsePrototypeFunc(TX3DParsePrototypeFunc Func);
// Creates the node of a prototype's instance (the prototype module installs it): a built-in
// class for an external prototype naming one, else a prototype node. Instantiate replaces a
// prototype node by its expansion (raising EX3DPrototypeInstantiateError), or returns it.
struct TX3DPrototypeHooks {
  TX3DNode* (*CreateNode)(TX3DPrototypeBase* Prototype, const std::string& Name, const std::string& BaseUrl) = nullptr;
  TX3DNode* (*Instantiate)(TX3DNode* Node) = nullptr;
};
TX3DPrototypeHooks& X3DPrototypeHooks();
// A failed instantiation of a prototype node: a warning, the prototype node stays.
TAVREL_EXCEPTION(EX3DPrototypeInstantiateError, EX3DError);

// Installs the classic reader as the reader of node-valued field values.
void RegisterX3DClassicReader();

namespace internal {
// The field index that the reader finds for Name in the body of Node, a node that its class has
// made (so its first fields are those the class makes), through its class's table of field names;
// equal to Node.IndexOfField(Name).
int32_t ClassicReaderFieldIndex(const TX3DNode& Node, std::string_view Name);
// The table of field names of Node's class that ClassicReaderFieldIndex searches (made from
// Node, a node just as its class made it, when missing), and the search through it, for a reader
// that asks for many names of one node.
const TX3DClassFieldNames* ClassicReaderFieldNames(const TX3DNode& Node);
int32_t ClassicReaderFieldIndex(const TX3DNode& Node, const TX3DClassFieldNames& Names, std::string_view Name);
// What is wrong with a USE of Name that found Node (nullptr: none bound) with its Finished mark:
// the message of an undefined name or of a cycle (none when AllowCycleAsWeakLink, which then sets
// WasCycle); empty when nothing is.
std::string UseClauseProblem(std::string_view Name, const TX3DNode* Node, bool Finished, bool AllowCycleAsWeakLink,
                             bool& WasCycle);
// Gives Node, just read at Position of a statement list (or of a VRML 1.0 node's children), that
// position, unless it was named by USE and already has one: a node keeps the position of its
// first statement, so that a saved file keeps the order of the statements.
inline void KeepFirstPosition(TX3DNode* Node, bool Use, int32_t Position) {
  if (!Use || Node->PositionInParent() < 0) Node->SetPositionInParent(Position);
}
// The end of reading a whole file into Root: the root takes the reader's prototype, exported
// and imported names. When the file declares prototypes, its nodes get the unique names that a
// load gives them (TX3DRootNode::FixNames): the copies of prototype bodies are named only so,
// and a saved graph read back by the reader alone has the names it had. Root is freed on failure.
TX3DRootNode* FinishReadRoot(TX3DRootNode* Root, TX3DReaderNames& Reader);
}  // namespace internal

}  // namespace tavrel
