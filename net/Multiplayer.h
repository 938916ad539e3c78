// The networked game as the frame loop, the world tick and the level build see it: the round status,
// the deferred actions of the network handler, and the session.
#pragma once

#include <cstdint>

struct PlayerCell;

// Whether a networked game runs and this machine hosts it: MultiplayerOn and IsHost (world/Level.h).
// Round status bits: 0x1 waiting, 0x2 buying, 0x4 fighting, 0x8 and 0x10 round end.
extern uint32_t RoundStatus;
extern double PhaseStartTime;      // hundredths of a second
extern int32_t StatusCountdown;    // seconds shown on the status line
extern int32_t MultiplayerPhase;   // the phase word: 0 buying, 3 fighting
extern uint32_t MPDeferredFlags;   // heavy actions asked for by the network handler
extern int32_t MPEndCounter[2];    // a networked level ends when either is 1
// Set when the networked game cannot go on (the host cut this machine off, the network failed): the
// frame loop ends the level back at the multiplayer menu. Cleared when a session is hosted or joined.
extern int32_t NetworkGameEnded;
// The multiplayer settings.
extern float buytime;     // seconds
extern float roundtime;   // minutes
extern float winmsgtime;  // seconds

// The round step, once a frame while a networked game runs: the phase and its clock, the deferred
// actions, the fight (who is alive, whether a side is wiped out, the player's input) and the menus.
void MultiplayerRoundStep();
void ProcessMPFlags();
void StartRound();
void BeginFightPhase();
void ChooseStartPositions();
void SendStartPositions();
void PlaceAtStartPositions();
void FundRaiseAll();
void SendGameStatus(uint32_t status);
void UpdatePlayersAlive();
void CheckRoundEnd();
void DrawFragsDeaths();
void DrawWelcomeScreen();
void DrawChooseSideMenu();
void DrawBuyMenu();
void SendSingleInput();
void SendUpdatedata();
// Gives the cell the first of the map's action units "multi1" .. "multi<maxplayers>" that no other cell
// holds, with its first placement as the start position; without one free the player gets none.
void AssignAUToPlayer(PlayerCell* cell);
// The map of a networked game must have the action units "multi1" to "multi16", each with a unit for
// both sides; fatal, naming the first that is missing, when it has not.
void CheckMultiplayerAUs();
// Hosts the session of the level for at most players players (the host included; kept within the
// player table), or joins the game chosen on the join screen.
void HostSession(int32_t players);
void JoinSession();
void SendByeBye();
void CloseSession();
// Sides and vehicles of the round rules, as the messages ask for them. ChangeUnit makes the vehicle of
// every cell with a change pending (flag 0x200); a type that does not exist is refused and logged.
void ChangeUnit();
void ChangeClan();
void ChangeAbstractClan(int32_t clan);
// Puts the local player into the movie camera (OwnPlayer's cell, when it has an action unit): the action
// unit's units are destroyed, the cell's unit type becomes "MovieCamera", which becomes the first unit of
// the action unit's list of the player's side at the cell's start position, made and placed; the level's
// satellite and static cameras attach to it, the clans' lists and the task force are rebuilt, it takes
// the cell's input, and the cell is flagged as watching through the camera (0x80).
void SetMovieCamera();
// Charges the price of the vehicle type to the cell's funds: 1 when charged, 0 when the funds are too low
// or the cell's side does not sell that type (logged).
int32_t CheckFunds(PlayerCell* cell, const char* unitType);
// A raise adds 500 to a player's funds, up to this cap.
constexpr int32_t kFundsCap = 10000;
// The number of players with a side (flag 0x4) in the clan.
int32_t CountClanPlayers(int32_t clan);
// Sends a line typed on the chat line to every player (the chat line's callback).
void SendChatLine(const char* text, intptr_t user);
