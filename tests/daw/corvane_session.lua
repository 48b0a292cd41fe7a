-- A session in Ardour's engine, headless, with Corvane on a track: run by
-- tests/daw/ardour_session.sh as `ardour7-lua corvane_session.lua DIR STEP`.
--
--   create   makes the session in DIR: a stereo track fed by Ardour's noise
--            generator, through a mute, into Corvane and a level probe; a
--            space other than the first chosen and heard through it (it
--            rings on at its rate when the noise is muted); then saved and
--            closed
--   reopen   opens the saved session: Corvane is back with that space and
--            it is heard again
--
-- Each step prints "corvane-session: ..." lines and fails by raising an error.

local dir, step = arg[1], arg[2]
local name = "corvane"
local trackName = "Reverb"
-- Space 42, far from the first: a restore that fell back to the default
-- would show.
-- Ardour speaks to VST3 parameters in their normalised range 0..1.
local spaceParameter = "Space"
local chosenSpace = 42 / 189
-- The level probe after Corvane: tests/daw/corvane_level_probe.lua, which
-- ardour_session.sh puts where Ardour looks for scripts.
local probeName = "Corvane level probe"

local function say(...) print("corvane-session:", ...) end

local function check(condition, message)
    if not condition then error("corvane-session: FAILED: " .. message, 0) end
end

-- The engine: Ardour's own dummy back end, which needs no sound card.
ARDOUR.config():set_hide_dummy_backend(false)
check(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio back end")

local function processorOn(track, processorName)
    for i = 0, 8 do
        local processor = track:nth_plugin(i)
        if processor:isnil() then break end
        if processor:name() == processorName then return processor end
    end
    return nil
end

-- The index among the plug-in's parameters of the one with this label.
local function parameterIndex(plugin, label)
    for i = 0, plugin:parameter_count() - 1 do
        local _, descriptor = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
        if descriptor[2].label == label then return i end
    end
    return nil
end

-- The level probe after Corvane (tests/daw/corvane_level_probe.lua) keeps
-- the mean square of each tenth of a second it hears; its memory is read here.
local function probeMemory(probe)
    return probe:to_insert():plugin(0):to_luaproc():shmem()
end

-- Waits until the probe has heard the given number of tenths of a second
-- more: the engine's own clock, however slowly the loaded machine runs it.
-- Only a hung engine reaches the bound.
local function awaitWindows(memory, more)
    local target = memory:atomic_get_int(0) + more
    local waited = 0
    while memory:atomic_get_int(0) < target do
        ARDOUR.LuaAPI.usleep(20000)
        waited = waited + 1
        check(waited < 12000, "the engine stopped playing")
    end
end

-- The cathedral's reverberation times, shortest and longest over its octave
-- bands, worked by Eyring's formula (tests/catalogue/room_model_test.cpp): a
-- broadband decay lies within them, give or take what measuring it adds.
local cathedralShortest, cathedralLongest = 2.079, 17.985

-- Plays the noise through Corvane, mutes it before Corvane and listens to
-- what comes after; returns the level while the noise played, half a second
-- after it stopped (mean squares) and the time the decay takes to fall 60 dB
-- from 0.3 to 5 s after the stop (a least-squares fit). Unmutes again.
local function listenAfterTheNoise(mute, memory)
    awaitWindows(memory, 30)
    check(ARDOUR.LuaAPI.set_processor_param(mute, 0, 1), "could not mute the noise")
    local muted = memory:atomic_get_int(0)
    awaitWindows(memory, 51)
    check(ARDOUR.LuaAPI.set_processor_param(mute, 0, 0), "could not unmute the noise")

    -- Windows are numbered from 1: the mute came in window muted + 1 or later.
    local levels = memory:to_float(1):array()
    local function meanSquare(first, last)
        local sum = 0
        for k = first, last do sum = sum + levels[k] end
        return sum / (last - first + 1)
    end
    local n, st, sl, stt, stl = 0, 0, 0, 0, 0
    for k = muted + 4, muted + 51 do
        local t = (k - muted) / 10
        local l = 10 * math.log(math.max(levels[k], 1e-30), 10)
        n, st, sl, stt, stl = n + 1, st + t, sl + l, stt + t * t, stl + t * l
    end
    local slope = (n * stl - st * sl) / (n * stt - st * st)
    return meanSquare(muted - 9, muted), meanSquare(muted + 6, muted + 10), slope < 0 and -60 / slope or math.huge
end

-- The cathedral goes on ringing after its input stops and dies away at its
-- rate: the noise passed through would stop dead, another space would ring
-- for another time. The render of a space runs beside the audio, so until
-- the plug-in has taken the cathedral up the room heard is the one before:
-- the noise plays and stops again until the cathedral is heard, as long as
-- only a hung plug-in would take.
local function hearTheCathedral(mute, probe)
    local memory = probeMemory(probe)
    local heard, playing, ringing, time = false, 0, 0, 0
    for _ = 1, 20 do
        playing, ringing, time = listenAfterTheNoise(mute, memory)
        heard = playing > 0 and ringing > playing * 1e-3
            and time > cathedralShortest * 0.8 and time < cathedralLongest * 1.25
        if heard then break end
    end
    say(string.format("through Corvane: %.1f dB while the noise played, %.1f dB half a second after it stopped, "
        .. "a decay of %.2f s", 10 * math.log(math.max(playing, 1e-30), 10),
        10 * math.log(math.max(ringing, 1e-30), 10), time))
    check(heard, "the cathedral is not heard after Corvane")
end

local function create()
    check(create_session(dir, name, 48000), "could not create the session")
    local tracks = Session:new_audio_track(2, 2, nil, 1, trackName,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    check(tracks:size() == 1, "could not add a track")
    local track = tracks:front()

    local noise = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
    check(not noise:isnil(), "Ardour's noise generator is missing")
    track:add_processor_by_index(noise, 0, nil, true)
    local mute = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Mute")
    check(not mute:isnil(), "Ardour's mute is missing")
    track:add_processor_by_index(mute, 1, nil, true)

    local corvane = ARDOUR.LuaAPI.new_plugin(Session, "Corvane", ARDOUR.PluginType.VST3, "")
    check(not corvane:isnil(), "Ardour does not find the Corvane VST3")
    check(track:add_processor_by_index(corvane, 2, nil, true) == 0, "could not insert Corvane")
    local probe = ARDOUR.LuaAPI.new_luaproc(Session, probeName)
    check(not probe:isnil(), "the level probe is missing")
    track:add_processor_by_index(probe, 3, nil, true)
    local plugin = corvane:to_insert():plugin(0)
    local index = parameterIndex(plugin, spaceParameter)
    check(index ~= nil, "Corvane has no parameter \"" .. spaceParameter .. "\"")
    check(ARDOUR.LuaAPI.set_processor_param(corvane, index, chosenSpace), "could not set the space")

    hearTheCathedral(mute, probe)
    local space = ARDOUR.LuaAPI.get_processor_param(corvane, index, true)
    say("space set:", space * 189)
    check(math.abs(space - chosenSpace) < 1e-4, "the space did not take: " .. tostring(space))
    Session:save_state("", false, false, false, false, false)
end

local function reopen()
    check(load_session(dir, name), "could not open the saved session")
    local track = Session:route_by_name(trackName)
    check(not track:isnil(), "the track is gone")
    local corvane = processorOn(track, "Corvane")
    check(corvane ~= nil, "Corvane is gone from the track")
    local mute, probe = processorOn(track, "ACE Mute"), processorOn(track, probeName)
    check(mute ~= nil and probe ~= nil, "the mute or the level probe is gone from the track")
    local plugin = corvane:to_insert():plugin(0)
    local index = parameterIndex(plugin, spaceParameter)
    local space = ARDOUR.LuaAPI.get_processor_param(corvane, index, true)
    say("space restored:", space * 189)
    check(math.abs(space - chosenSpace) < 1e-4, "the space was not restored: " .. tostring(space))
    hearTheCathedral(mute, probe)
end

-- Ardour's objects that Lua holds must go before the session does: a track
-- collected only when the interpreter ends unregisters its ports from an
-- engine that is already gone, and the tool crashes on its way out.
local function closeSession()
    collectgarbage()
    collectgarbage()
    close_session()
end

if step == "create" then
    create()
    closeSession()
    say("saved and closed")
elseif step == "reopen" then
    reopen()
    closeSession()
else
    error("usage: corvane_session.lua DIR create|reopen", 0)
end
