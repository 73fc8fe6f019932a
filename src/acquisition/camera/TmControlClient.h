#pragma once

// The station's network-camera client: the calls the window makes on its two
// cameras, served by HTTP snapshots (SnapshotCamera). A camera is a handle
// from TMCC_Init; TMCC_ConnectStream connects it (one snapshot must come back)
// and starts its live view; TMCC_CapturePictureToFile writes a fresh snapshot
// as a JPEG file.
//
// Settings (user store): V1.0/CameraSnapshotUrl, the snapshot address with %1
// for the camera's address text (empty: the station has no cameras and
// TMCC_Init gives 0); V1.0/CameraTimeout, ms a connection check or a picture
// may take (default 3000); V1.0/CameraLiveInterval, ms between live snapshots
// (default 500).
//
// The live view goes to the display object given to TMCC_ConnectStream: any
// object with a slot showFrame(QByteArray) taking one JPEG picture, called in
// the display's own thread; a display that also has a slot showLost() is told
// through it when the live view gets no picture (once per outage).
//
// TMCC_ConnectStream and TMCC_CapturePictureToFile wait for the camera (at
// most its time-out): call them off the window's thread. TMCC_Done ends such a
// wait at once.

#include <cstdint>

class QObject;

// The connection record, 152 bytes.
struct TmConnectInfo {
    std::int32_t size = sizeof(TmConnectInfo);
    char address[64] = {}; // NUL-terminated
    std::int32_t port = 0;
    char user[32] = {}; // NUL-terminated
    char password[32] = {}; // NUL-terminated
    std::uint8_t flag0 = 0;
    std::uint8_t flag1 = 0;
    std::uint8_t reserved[14] = {};
};
static_assert(sizeof(TmConnectInfo) == 152, "the connection record is 152 bytes");

// Results of the calls.
constexpr int TMCC_ERR_SUCCESS = 0;
constexpr int TMCC_ERR_HANDLE = -1; // no such camera
constexpr int TMCC_ERR_PARAMETER = -2; // a record or argument that is not usable
constexpr int TMCC_ERR_CONNECT = -3; // the camera gave no picture
constexpr int TMCC_ERR_FILE = -4; // the picture could not be written

// A new camera object; 0 when the station has no cameras configured.
int TMCC_Init(int type);
// Releases a camera object and ends its live view.
int TMCC_Done(int handle);
// Keep the live view trying after a failure (on by default).
int TMCC_SetAutoReConnect(int handle, int on);
// Draw the live view into the display (on by default). Off stops the live
// snapshots; on starts them again once the camera has a display.
int TMCC_SetDisplayShow(int handle, int on);
// Stream buffering; snapshots have none, so the value is only kept.
int TMCC_SetStreamBufferTime(int handle, int milliseconds);
// Connects the camera of the record and shows its live view in the display.
int TMCC_ConnectStream(int handle, const TmConnectInfo *info, QObject *display);
// Writes a fresh picture of the camera to the file; format "JPEG" only. A
// failed capture leaves no file under the path.
int TMCC_CapturePictureToFile(int handle, const char *path, const char *format);
