-- A session in Ardour's engine, headless, with Corvane on a track: run by
-- tests/daw/ardour_session.sh as `ardour7-lua corvane_session.lua DIR STEP`.
--
--   create   makes the session in DIR: a stereo track fed by Ardour's noise
--            generator into Corvane, a space other than the first chosen,
--            audio played through it, then saved and closed
--   reopen   opens the saved session: Corvane is back with that space and
--            plays again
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

local function say(...) print("corvane-session:", ...) end

local function check(condition, message)
    if not condition then error("corvane-session: FAILED: " .. message, 0) end
end

-- The engine: Ardour's own dummy back end, which needs no sound card.
ARDOUR.config():set_hide_dummy_backend(false)
check(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio back end")

local function corvaneOn(track)
    for i = 0, 8 do
        local processor = track:nth_plugin(i)
        if processor:isnil() then break end
        if processor:name() == "Corvane" then return processor end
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

-- Plays for a while and returns the loudest peak, in dB, after the plug-in.
local function playAndMeter(track)
    local loudest = -math.huge
    for _ = 1, 20 do
        ARDOUR.LuaAPI.usleep(100000)
        local meter = track:peak_meter()
        for channel = 0, 1 do
            loudest = math.max(loudest, meter:meter_level(channel, ARDOUR.MeterType.MeterPeak))
        end
    end
    return loudest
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

    local corvane = ARDOUR.LuaAPI.new_plugin(Session, "Corvane", ARDOUR.PluginType.VST3, "")
    check(not corvane:isnil(), "Ardour does not find the Corvane VST3")
    check(track:add_processor_by_index(corvane, 1, nil, true) == 0, "could not insert Corvane")
    local plugin = corvane:to_insert():plugin(0)
    local index = parameterIndex(plugin, spaceParameter)
    check(index ~= nil, "Corvane has no parameter \"" .. spaceParameter .. "\"")
    check(ARDOUR.LuaAPI.set_processor_param(corvane, index, chosenSpace), "could not set the space")

    local level = playAndMeter(track)
    say(string.format("played through Corvane: peak %.1f dB", level))
    check(level > -60, "no sound after Corvane")
    local space = ARDOUR.LuaAPI.get_processor_param(corvane, index, true)
    say("space set:", space * 189)
    check(math.abs(space - chosenSpace) < 1e-4, "the space did not take: " .. tostring(space))
    Session:save_state("", false, false, false, false, false)
end

local function reopen()
    check(load_session(dir, name), "could not open the saved session")
    local track = Session:route_by_name(trackName)
    check(not track:isnil(), "the track is gone")
    local corvane = corvaneOn(track)
    check(corvane ~= nil, "Corvane is gone from the track")
    local plugin = corvane:to_insert():plugin(0)
    local index = parameterIndex(plugin, spaceParameter)
    local space = ARDOUR.LuaAPI.get_processor_param(corvane, index, true)
    say("space restored:", space * 189)
    check(math.abs(space - chosenSpace) < 1e-4, "the space was not restored: " .. tostring(space))
    local level = playAndMeter(track:to_track())
    say(string.format("played again: peak %.1f dB", level))
    check(level > -60, "no sound after Corvane in the reopened session")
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
