// The framework's MP3 reader, compiled into the tool alone (the plug-in reads
// no files): the module's own translation unit is built without it.
#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_audio_formats/codecs/juce_MP3AudioFormat.cpp>
