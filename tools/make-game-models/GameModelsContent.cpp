// What the models show: a blocky soldier on a skeleton of nine bones with its clips, three weapons
// held at their grip (pointing along +Z), and the terrain tiles of the three era folders.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "GameModelsBuilder.h"

namespace gamemodels {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------------------------------------
// The figure

// The bones, each with its parent and its place in the bind pose (the figure stands on the origin
// and looks along +Z, so its right hand is on -X).
enum TBone : int32_t { bnHips, bnSpine, bnHead, bnArmL, bnArmR, bnHandR, bnWeaponGrip, bnLegL, bnLegR, BoneCount };
struct TBoneDef {
  const char* Name;
  int32_t Parent;
  TVector3 Position;  // in the model, not relative to the parent
};
constexpr TBoneDef Bones[BoneCount] = {
    {"hips", -1, {0, 0.95f, 0}},          {"spine", bnHips, {0, 1.05f, 0}},
    {"head", bnSpine, {0, 1.55f, 0}},     {"arm_l", bnSpine, {0.3f, 1.47f, 0}},
    {"arm_r", bnSpine, {-0.3f, 1.47f, 0}}, {"hand_r", bnArmR, {-0.3f, 0.92f, 0.04f}},
    {"weapon_grip", bnSpine, {-0.05f, 1.28f, 0.22f}}, {"leg_l", bnHips, {0.12f, 0.9f, 0}},
    {"leg_r", bnHips, {-0.12f, 0.9f, 0}},
};

// Which clips a figure has.
enum TClipSet { csFull, csPlain, csRifle };

struct TFigureAnimator {
  TModelBuilder& B;
  std::vector<int64_t> Nodes;

  // A clip turning bones about their X axis (forward and back) and moving the hips.
  int64_t Clip(const std::string& Name) { return B.Animation(Name); }
  void Turn(int64_t A, TBone Bone, const TVector3& Axis, const std::vector<float>& Times,
            const std::vector<float>& Angles) {
    std::vector<TVector4> R;
    for (const float Angle : Angles) R.push_back(AxisAngle(Axis, Angle));
    B.Channel(A, Nodes[Bone], Times, R);
  }
  void Hips(int64_t A, const std::vector<float>& Times, const std::vector<TVector3>& Offsets) {
    std::vector<TVector3> T;
    for (const TVector3& O : Offsets) T.push_back({Bones[bnHips].Position.X + O.X, Bones[bnHips].Position.Y + O.Y,
                                                    Bones[bnHips].Position.Z + O.Z});
    B.Channel(A, Nodes[bnHips], Times, T);
  }
};

constexpr TVector3 AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1};

// Standing still, breathing; the variants ("_b", "_c") look around or shift their weight.
void IdleClips(TFigureAnimator& F, const std::string& Suffix, float ArmR, float ArmL, bool Variants) {
  const std::vector<float> T = {0, 1.2f, 2.4f};
  int64_t A = F.Clip("idle" + Suffix);
  F.Turn(A, bnSpine, AxisZ, T, {0, 0.03f, 0});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR - 0.04f, ArmR});
  F.Turn(A, bnArmL, AxisX, T, {ArmL, ArmL + 0.04f, ArmL});
  if (!Variants) return;
  A = F.Clip("idle_b" + Suffix);
  F.Turn(A, bnHead, AxisY, T, {0, 0.35f, 0});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR});
  A = F.Clip("idle_c" + Suffix);
  F.Hips(A, T, {{0, 0, 0}, {0.03f, -0.01f, 0}, {0, 0, 0}});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR});
}

// A step cycle of 0.8 s: the hips bob twice (piecewise linear, 4 cm), legs and the left arm swing.
void WalkClip(TFigureAnimator& F, const std::string& Name, float ArmR) {
  const std::vector<float> T = {0, 0.2f, 0.4f, 0.6f, 0.8f};
  const int64_t A = F.Clip(Name);
  F.Hips(A, T, {{0, 0, 0}, {0, 0.04f, 0}, {0, 0, 0}, {0, 0.04f, 0}, {0, 0, 0}});
  F.Turn(A, bnLegL, AxisX, T, {0, -0.5f, 0, 0.5f, 0});
  F.Turn(A, bnLegR, AxisX, T, {0, 0.5f, 0, -0.5f, 0});
  F.Turn(A, bnArmL, AxisX, T, {0, 0.4f, 0, -0.4f, 0});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR, ArmR, ArmR});
}

// Aims (the right arm up) and fires: a recoil at 0.2 s.
void ShootClip(TFigureAnimator& F, const std::string& Name) {
  const int64_t A = F.Clip(Name);
  F.Turn(A, bnArmR, AxisX, {0, 0.15f, 0.25f, 0.6f, 0.8f}, {-0.6f, -1.5f, -1.7f, -1.5f, -0.6f});
  F.Turn(A, bnArmL, AxisX, {0, 0.15f, 0.6f, 0.8f}, {0, -1.2f, -1.2f, 0});
}

void FullClips(TFigureAnimator& F) {
  IdleClips(F, "", 0, 0, true);
  IdleClips(F, "@pistol", -1.3f, 0, false);
  IdleClips(F, "@rifle", -0.7f, -0.9f, false);
  WalkClip(F, "walk", 0);
  int64_t A = F.Clip("run");
  F.Hips(A, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {{0, 0, 0.05f}, {0, 0.07f, 0.05f}, {0, 0, 0.05f}, {0, 0.07f, 0.05f}, {0, 0, 0.05f}});
  F.Turn(A, bnSpine, AxisX, {0, 0.6f}, {0.2f, 0.2f});
  F.Turn(A, bnLegL, AxisX, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {0, -0.8f, 0, 0.8f, 0});
  F.Turn(A, bnLegR, AxisX, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {0, 0.8f, 0, -0.8f, 0});
  // Down on the right knee.
  A = F.Clip("kneel_idle");
  F.Hips(A, {0, 2.0f}, {{0, -0.4f, 0}, {0, -0.4f, 0}});
  F.Turn(A, bnLegL, AxisX, {0, 2.0f}, {-1.5f, -1.5f});
  F.Turn(A, bnLegR, AxisX, {0, 2.0f}, {0.6f, 0.6f});
  F.Turn(A, bnSpine, AxisZ, {0, 1.0f, 2.0f}, {0, 0.02f, 0});
  ShootClip(F, "shoot");
  A = F.Clip("melee@melee");
  F.Turn(A, bnArmR, AxisX, {0, 0.3f, 0.5f, 0.9f}, {0, -2.4f, -0.3f, 0});
  F.Turn(A, bnSpine, AxisY, {0, 0.3f, 0.5f, 0.9f}, {0, 0.4f, -0.3f, 0});
  A = F.Clip("hit");
  F.Turn(A, bnSpine, AxisX, {0, 0.1f, 0.5f}, {0, -0.35f, 0});
  F.Turn(A, bnHead, AxisX, {0, 0.1f, 0.5f}, {0, -0.3f, 0});
  A = F.Clip("reload");
  F.Turn(A, bnArmL, AxisX, {0, 0.4f, 0.8f, 1.2f}, {0, -0.9f, -0.9f, 0});
  F.Turn(A, bnHead, AxisX, {0, 0.4f, 1.2f}, {0, 0.3f, 0});
  A = F.Clip("throw");
  F.Turn(A, bnArmR, AxisX, {0, 0.4f, 0.6f, 0.9f}, {0, 2.2f, -1.6f, 0});
  // Falls backwards and lies on the back.
  A = F.Clip("die");
  F.Hips(A, {0, 0.6f, 1.2f}, {{0, 0, 0}, {0, -0.5f, -0.3f}, {0, -0.78f, -0.5f}});
  F.Turn(A, bnHips, AxisX, {0, 0.6f, 1.2f}, {0, -0.8f, -Pi / 2});
}

void PlainClips(TFigureAnimator& F) {
  IdleClips(F, "", 0, 0, false);
  WalkClip(F, "walk", 0);
  ShootClip(F, "shoot");
}

void RifleClips(TFigureAnimator& F) {
  IdleClips(F, "@rifle", -0.7f, -0.9f, false);
  WalkClip(F, "walk@rifle", -0.7f);
  ShootClip(F, "shoot@rifle");
}

std::string Figure(TClipSet Clips, bool WithGrip) {
  TModelBuilder B;
  const int64_t Cloth = B.Material("Cloth", {0.42f, 0.47f, 0.33f, 1});
  const int64_t Skin = B.Material("Skin", {0.86f, 0.68f, 0.54f, 1});
  const int64_t Dark = B.Material("Dark", {0.14f, 0.14f, 0.15f, 1});

  const int64_t Armature = B.Node("Armature", {0, 0, 0});
  TFigureAnimator F{B, {}};
  std::vector<int64_t> Joints;
  std::vector<TVector3> BindPositions;
  for (int32_t I = 0; I < BoneCount; ++I) {
    const TBoneDef& Bone = Bones[I];
    if (I == bnWeaponGrip && !WithGrip) {
      F.Nodes.push_back(-1);
      continue;
    }
    const TVector3 ParentPosition = Bone.Parent >= 0 ? Bones[Bone.Parent].Position : TVector3{0, 0, 0};
    const TVector3 Local{Bone.Position.X - ParentPosition.X, Bone.Position.Y - ParentPosition.Y,
                         Bone.Position.Z - ParentPosition.Z};
    F.Nodes.push_back(B.Node(Bone.Name, Local, Bone.Parent >= 0 ? F.Nodes[Bone.Parent] : Armature));
    Joints.push_back(F.Nodes.back());
    BindPositions.push_back(Bone.Position);
  }
  // Skin joint indices of the bones (the grip, when absent, shifts the legs).
  const auto J = [WithGrip](TBone Bone) { return static_cast<int32_t>(Bone) - (!WithGrip && Bone > bnWeaponGrip); };

  std::vector<TBoxPart> Parts(3);
  Parts[0].Material = Cloth;
  Parts[1].Material = Skin;
  Parts[2].Material = Dark;
  Parts[0].AddBox({0, 1.22f, 0}, {0.44f, 0.5f, 0.24f}, J(bnSpine));
  Parts[0].AddBox({0, 0.93f, 0}, {0.4f, 0.16f, 0.22f}, J(bnHips));
  Parts[0].AddBox({0.3f, 1.2f, 0}, {0.11f, 0.52f, 0.11f}, J(bnArmL));
  Parts[0].AddBox({-0.3f, 1.2f, 0}, {0.11f, 0.52f, 0.11f}, J(bnArmR));
  Parts[0].AddBox({0.12f, 0.5f, 0}, {0.15f, 0.8f, 0.16f}, J(bnLegL));
  Parts[0].AddBox({-0.12f, 0.5f, 0}, {0.15f, 0.8f, 0.16f}, J(bnLegR));
  Parts[1].AddBox({0, 1.67f, 0}, {0.22f, 0.24f, 0.24f}, J(bnHead));
  Parts[1].AddBox({0.3f, 0.9f, 0}, {0.09f, 0.09f, 0.09f}, J(bnArmL));
  Parts[1].AddBox({-0.3f, 0.9f, 0.03f}, {0.09f, 0.09f, 0.09f}, J(bnHandR));
  Parts[2].AddBox({0, 1.69f, 0.12f}, {0.17f, 0.05f, 0.02f}, J(bnHead));
  Parts[2].AddBox({0, 1.8f, 0}, {0.24f, 0.05f, 0.26f}, J(bnHead));
  Parts[2].AddBox({0.12f, 0.05f, 0.03f}, {0.16f, 0.1f, 0.24f}, J(bnLegL));
  Parts[2].AddBox({-0.12f, 0.05f, 0.03f}, {0.16f, 0.1f, 0.24f}, J(bnLegR));
  Parts[2].AddBox({0, 1.06f, 0}, {0.45f, 0.05f, 0.25f}, J(bnSpine));

  const int64_t Body = B.Node("Body", {0, 0, 0}, Armature);
  B.D.Nodes[Body]->Mesh = B.Mesh("BodyMesh", Parts, true);
  B.D.Nodes[Body]->Skin = B.Skin(Joints, BindPositions);

  switch (Clips) {
    case csFull: FullClips(F); break;
    case csPlain: PlainClips(F); break;
    case csRifle: RifleClips(F); break;
  }
  return B.Binary();
}

// ---------------------------------------------------------------------------------------------
// Weapons: the grip at the origin, the muzzle or blade toward +Z.

std::string Rifle() {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = B.Material("Metal", {0.16f, 0.16f, 0.17f, 1}, 0.5f);
  Parts[1].Material = B.Material("Wood", {0.45f, 0.28f, 0.14f, 1});
  Parts[0].AddBox({0, 0.03f, 0.2f}, {0.05f, 0.08f, 0.4f});   // receiver
  Parts[0].AddBox({0, 0.05f, 0.55f}, {0.025f, 0.025f, 0.3f});  // barrel
  Parts[0].AddBox({0, -0.07f, 0.22f}, {0.04f, 0.14f, 0.06f});  // magazine
  Parts[1].AddBox({0, 0.0f, -0.12f}, {0.045f, 0.09f, 0.26f});  // stock
  Parts[1].AddBox({0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f});   // pistol grip
  B.D.Nodes[B.Node("Rifle", {0, 0, 0})]->Mesh = B.Mesh("RifleMesh", Parts, false);
  return B.Binary();
}

std::string Pistol() {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(1);
  Parts[0].Material = B.Material("Polymer", {0.12f, 0.12f, 0.12f, 1}, 0.6f);
  Parts[0].AddBox({0, 0.05f, 0.07f}, {0.03f, 0.035f, 0.19f});
  Parts[0].AddBox({0, -0.02f, 0.0f}, {0.028f, 0.1f, 0.05f});
  B.D.Nodes[B.Node("Pistol", {0, 0, 0})]->Mesh = B.Mesh("PistolMesh", Parts, false);
  return B.Binary();
}

std::string Knife() {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = B.Material("Steel", {0.75f, 0.76f, 0.78f, 1}, 0.3f);
  Parts[1].Material = B.Material("Handle", {0.2f, 0.15f, 0.1f, 1});
  Parts[0].AddBox({0, 0, 0.17f}, {0.008f, 0.03f, 0.18f});
  Parts[1].AddBox({0, 0, 0.02f}, {0.025f, 0.03f, 0.12f});
  B.D.Nodes[B.Node("Knife", {0, 0, 0})]->Mesh = B.Mesh("KnifeMesh", Parts, false);
  return B.Binary();
}

// ---------------------------------------------------------------------------------------------
// Terrain tiles: one cell, origin at its ground centre, within 1 × 2.1 × 1 (y from -0.05).

struct TEraColors {
  const char* Folder;
  TVector4 Floor, FloorAlt, Wall, Trim, Wood, Rough;
};
constexpr TEraColors Eras[3] = {
    {"fantasy", {0.36f, 0.5f, 0.26f, 1}, {0.47f, 0.41f, 0.29f, 1}, {0.56f, 0.55f, 0.51f, 1}, {0.42f, 0.41f, 0.38f, 1},
     {0.47f, 0.31f, 0.17f, 1}, {0.4f, 0.37f, 0.28f, 1}},
    {"stredovek", {0.5f, 0.48f, 0.43f, 1}, {0.44f, 0.38f, 0.3f, 1}, {0.66f, 0.6f, 0.5f, 1}, {0.4f, 0.3f, 0.2f, 1},
     {0.43f, 0.28f, 0.15f, 1}, {0.42f, 0.4f, 0.34f, 1}},
    {"moderna", {0.58f, 0.58f, 0.57f, 1}, {0.5f, 0.53f, 0.58f, 1}, {0.74f, 0.71f, 0.65f, 1}, {0.4f, 0.42f, 0.45f, 1},
     {0.33f, 0.29f, 0.25f, 1}, {0.45f, 0.43f, 0.4f, 1}},
};

std::string Tile(const TEraColors& C, const std::string& Name) {
  TModelBuilder B;
  std::vector<TBoxPart> Parts;
  const auto Part = [&B, &Parts](const char* Material, const TVector4& Color) -> TBoxPart& {
    Parts.emplace_back();
    Parts.back().Material = B.Material(Material, Color);
    return Parts.back();
  };
  constexpr float SlabTop = 0, Slab = 0.05f;
  if (Name == "floor" || Name == "floor_alt") {
    Part("Floor", Name == "floor" ? C.Floor : C.FloorAlt).AddBox({0, SlabTop - Slab / 2, 0}, {1, Slab, 1});
  } else if (Name == "wall") {
    Part("Wall", C.Wall).AddBox({0, 1.0f, 0}, {1, 2.0f, 1});
    Part("Trim", C.Trim).AddBox({0, 2.025f, 0}, {1, 0.05f, 1});
  } else if (Name == "fence") {
    TBoxPart& Posts = Part("Posts", C.Wood);
    for (const float X : {-0.45f, 0.0f, 0.45f}) Posts.AddBox({X, 0.5f, 0}, {0.08f, 1.0f, 0.08f});
    TBoxPart& Rails = Part("Rails", C.Trim);
    for (const float Y : {0.35f, 0.8f}) Rails.AddBox({0, Y, 0}, {1.0f, 0.08f, 0.05f});
  } else if (Name == "door_closed" || Name == "door_open") {
    TBoxPart& Frame = Part("Frame", C.Wall);
    Frame.AddBox({-0.45f, 1.0f, 0}, {0.1f, 2.0f, 1});
    Frame.AddBox({0.45f, 1.0f, 0}, {0.1f, 2.0f, 1});
    Frame.AddBox({0, 1.85f, 0}, {0.8f, 0.3f, 1});
    if (Name == "door_closed")
      Part("Door", C.Wood).AddBox({0, 0.85f, 0}, {0.8f, 1.7f, 0.08f});
    else  // swung open against the left post
      Part("Door", C.Wood).AddBox({-0.36f, 0.85f, 0.4f}, {0.08f, 1.7f, 0.8f});
  } else if (Name == "stairs") {
    // Up to the next floor (2.0 higher) along +Z, in eight steps.
    TBoxPart& Steps = Part("Steps", C.Trim);
    for (int I = 0; I < 8; ++I) {
      const float Top = 0.25f * static_cast<float>(I + 1), Z = -0.5f + 0.125f * (static_cast<float>(I) + 0.5f);
      Steps.AddBox({0, Top / 2, Z}, {1, Top, 0.125f});
    }
  } else if (Name == "rough") {
    Part("Ground", C.Rough).AddBox({0, SlabTop - Slab / 2, 0}, {1, Slab, 1});
    TBoxPart& Stones = Part("Stones", C.Trim);
    Stones.AddBox({-0.25f, 0.06f, -0.2f}, {0.22f, 0.12f, 0.18f});
    Stones.AddBox({0.22f, 0.05f, 0.18f}, {0.18f, 0.1f, 0.2f});
    Stones.AddBox({0.3f, 0.04f, -0.3f}, {0.12f, 0.08f, 0.1f});
    Stones.AddBox({-0.1f, 0.03f, 0.32f}, {0.1f, 0.06f, 0.12f});
  }
  B.D.Nodes[B.Node(Name, {0, 0, 0})]->Mesh = B.Mesh(Name, Parts, false);
  return B.Text();
}

}  // namespace

std::vector<TOutputFile> FigureFiles() {
  return {{"units/figure.glb", Figure(csFull, true)},
          {"units/figure_plain.glb", Figure(csPlain, false)},
          {"units/figure_rifle.glb", Figure(csRifle, true)}};
}

std::vector<TOutputFile> WeaponFiles() {
  return {{"items/ak47.glb", Rifle()}, {"items/glock.glb", Pistol()}, {"items/nuz.glb", Knife()}};
}

std::vector<TOutputFile> TileFiles() {
  std::vector<TOutputFile> Files;
  for (const TEraColors& Era : Eras)
    for (const char* Name : {"floor", "floor_alt", "wall", "fence", "door_closed", "door_open", "stairs", "rough"})
      Files.push_back({std::string("models/terrain/") + Era.Folder + "/" + Name + ".gltf", Tile(Era, Name)});
  return Files;
}

}  // namespace gamemodels
