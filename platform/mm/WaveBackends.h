#pragma once
// What the ALSA and fake devices share with the device front (WaveDevices.cpp). Internal to platform/mm.

#include "platform/mm/WaveDevices.h"

#include <memory>
#include <string>

using TSharedWaveCallback = std::shared_ptr<const TWaveCallback>;

// Queues the callback with Message for the main thread.
void PostWaveMessage(const TSharedWaveCallback& Callback, TWaveMessage Message, TWaveHeader* Header = nullptr);
// PCM tag, 1 or 2 channels, 8, 16 or 32 bits, a consistent block align, a rate above 0.
bool WaveFormatSupported(const TWaveFormat& Format);
// Frames of BufferBytes (at least 1).
uint32_t WaveFramesOf(const TWaveFormat& Format, uint32_t BufferBytes);

int AlsaWaveQuery(const std::string& Name, bool Capture, const TWaveFormat& Format);
int AlsaWaveOutOpen(std::unique_ptr<TWaveOut>& Device, const std::string& Name, const TWaveFormat& Format,
                    uint32_t BufferBytes, TSharedWaveCallback Callback);
int AlsaWaveInOpen(std::unique_ptr<TWaveIn>& Device, const std::string& Name, const TWaveFormat& Format,
                   uint32_t BufferBytes, TSharedWaveCallback Callback);
std::string AlsaErrorText(int Result);

int FakeWaveQuery(bool Capture, const TWaveFormat& Format);
int FakeWaveOutOpen(std::unique_ptr<TWaveOut>& Device, const TWaveFormat& Format, TSharedWaveCallback Callback);
int FakeWaveInOpen(std::unique_ptr<TWaveIn>& Device, const TWaveFormat& Format, TSharedWaveCallback Callback);
