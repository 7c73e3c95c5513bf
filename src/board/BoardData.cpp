/*
 * Fills the two board records with the shipped values, with seats in the same order throughout, so
 * index 0 is the red seat in both. Default() hands out one shared read-only instance of each
 * record.
 */
#include "board/BoardData.h"

namespace ludo {

LudoSpawnPointData::LudoSpawnPointData() {
  ludoPiecesSpawnPoints = {{
      {Vector3{50, 38.5f, 43}, Vector3{70, 38.5f, 43}, Vector3{70, 38.5f, 63}, Vector3{50, 38.5f, 63}},
      {Vector3{-46, 38.5f, -73}, Vector3{-66, 38.5f, -53}, Vector3{-66, 38.5f, -73},
       Vector3{-46, 38.5f, -53}},
      {Vector3{70, 38.5f, -53}, Vector3{70, 38.5f, -73}, Vector3{50, 38.5f, -73},
       Vector3{50, 38.5f, -53}},
      {Vector3{-46, 38.5f, 43}, Vector3{-66, 38.5f, 43}, Vector3{-46, 38.5f, 63},
       Vector3{-66, 38.5f, 63}},
  }};
  playerSpawnPoints = {Vector3{2, 60, 90}, Vector3{2, 60, -90}, Vector3{90, 60, -5},
                       Vector3{-90, 60, -5}};
  PlayerRotation = {Vector3{30, 180, 0}, Vector3{30, 0, 0}, Vector3{30, -90, 0},
                    Vector3{30, 90, 0}};
  PieceColor = {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, Color{0, 1, 0, 1},
                Color{1, 0.92156863f, 0.015686275f, 1}};
  playerDiceResetPoints = {Vector3{75, 90, 70}, Vector3{-70, 90, -75}, Vector3{75, 90, -75},
                           Vector3{-70, 90, 65}};
  BoardCorner = {Vector3{88.5f, 56, 79.5f}, Vector3{-85.4f, 56, -92}, Vector3{89.1f, 56, -92},
                 Vector3{-85.9f, 56, 80.9f}};
  playerLayer = {"red", "blue", "green", "yellow"};
}

const LudoSpawnPointData& LudoSpawnPointData::Default() {
  // Built on the first call; later calls return a reference to the same object.
  static const LudoSpawnPointData data;
  return data;
}

LudoPieceData::LudoPieceData() {
  // On the 52-square loop each end value lies two squares behind the seat's start: seat 1 starts
  // on 28, passes from 52 to 1 and ends on 26, so its walk leaves out 27.
  PieceStartGlobalPosition = {2, 28, 15, 41};
  PieceEndGlobalPosition = {52, 26, 13, 39};
  LudoStartingPieces = {Vector3{16.75f, 40.5f, 60}, Vector3{-13, 40.5f, -70},
                        Vector3{66, 40.5f, -19.8f}, Vector3{-63, 40.5f, 10.2f}};
}

const LudoPieceData& LudoPieceData::Default() {
  static const LudoPieceData data;
  return data;
}

}  // namespace ludo
