#include "program/TavrelInitialize.h"

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelDataInformation.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelXmlConfig.h"
#include "files/TavrelZip.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "glbase/TavrelInternalContextBase.h"
#include "ifc/TavrelIfc.h"
#include "ifc/TavrelIfcLoad.h"
#include "ui/fontdata/TavrelEmbeddedUIFont.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelInternalThemeImages.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/battle/GameUnits.h"
#include "loaders/X3DLoad.h"
#include "loaders/2d/X3DLoad2D.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalSettings.h"
#include "ui/TavrelUIControls.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "script/TavrelScript.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"
#include "window/TavrelWindow.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  // Memory: freed pages stay with the program for its next loads (before anything allocates).
  KeepFreedMemory();
  // Core: the random generator's seed, the program's parameters.
  InitializeTimeUtils();
  if (ArgV)
    InitializeParameters(ArgC, ArgV);
  else
    InitializeParametersFromCommandLine();
  // A save past the file-size limit is an error that the save reports, not the program's end.
  IgnoreFileSizeLimitSignal();
  // Files: the packed data directory and its index, the file monitor (switched on by the
  // debug initialisation), the user configuration, the classes that design files may name.
  RegisterPackedDataDirectory();
  RegisterDataInformation();
  RegisterFileMonitor();
  RegisterUserConfig();
  RegisterComponentSerialize();
  // OpenGL base: the context-close listener that frees the per-context globals.
  RegisterGLUtils();
  RegisterSerializableComponent<TTavrelImagePersistent>("Image Persistent");
  // User interface: the input inspector, the themes, the global shortcut lists and the control
  // classes that design files may name.
  RegisterUIControls();
  // Fonts: the font classes that design files may name.
  RegisterFonts();
  // Sound: the Ogg Vorbis reader by MIME type (WAV is built in), the design class "Sound".
  RegisterSound();
  // Transforms: the transform, design, reference and camera classes for design files.
  RegisterTransform();
  // AI: the agent and profile classes for design files.
  RegisterAIComponents();
  // X3D: the node-valued field classes join the field registry.
  RegisterX3DNodeFieldClasses();
  // X3D: the node classes join the node-class registry; the shared nodes cache.
  RegisterX3DNodes();
  // The default font of X3D text: every entry of the text nodes' default-font table.
  RegisterEmbeddedTextFont();
  // Scene runtime: after the node classes it builds on.
  RegisterScene();
  // Scene rendering: after the scene runtime it draws.
  RegisterRender();
  // Viewport: the "interact" shortcut and the viewport classes, after the rendering they use.
  RegisterViewport();
  // Model loaders: the model formats in the order of their table (the X3D ones last) and the
  // loader of numbered model sequences.
  RegisterModelLoaders();
  // IFC-JSON building models at their row of the formats table, and their extension.
  RegisterIfc();
  // The 2D formats (sprite sheets) at their rows of the formats table.
  RegisterLoaders2D();
  // Scripts: the handlers of the statements, the scalar, vector, matrix, image and array
  // functions, and TavrelScript as the language of Script nodes.
  RegisterTavrelScript();
  // The game's units: how skinned unit animations are baked, after the loaders' own default.
  quillan::RegisterGameUnits();
  // A program with windows: its log goes by default to the file in the configuration directory.
  SetLogConsoleProcess(false);
}

void TavrelFinalize() {
  // Frees the IFC class registry.
  FinalizeIfc();
  // Frees the script function registry; Script nodes have no language after it.
  FinalizeTavrelScript();
  // The units' heads.json and grips.json.
  quillan::FinalizeGameUnits();
  // Frees the registry of model formats (the 2D formats too).
  FinalizeModelLoaders();
  FinalizeViewport();
  FinalizeRender();
  FinalizeScene();
  // Frees the shared nodes cache now, or when the last model held from it is given back.
  FinalizeX3DNodes();
  // After its users: the default-font entries that still hold it are emptied first.
  FinalizeEmbeddedTextFont();
  FinalizeX3DTraverseState();
  FinalizeX3DFieldsManager();
  FinalizeTransform();
  FinalizeWindow();
  FinalizeSound();
  // User interface: the game controllers, the shortcut lists, the input inspector, the themes.
  FinalizeUIControls();
  FinalizeWarmupCacheFormats();
  // Font data: the compiled-in UI font, every open face and FreeType itself.
  FinalizeThemeImages();
  FinalizeEmbeddedUIFont();
  FinalizeFreeType();
  FinalizeDrawableImageCache();
  FinalizeContextBase();
  FinalizeComponentSerialize();
  FinalizeUserConfig();
  FinalizeFileMonitor();
  ProfilerFinalize();
  LogFinalize();
  ApplicationPropertiesFinalize();
}

}  // namespace tavrel
