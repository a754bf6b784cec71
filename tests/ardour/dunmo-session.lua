-- Runs Korrand Dunmo in Ardour with no display and checks what a user would hear: see
-- run-ardour-test.sh, which gives each run a private configuration and the freshly built bundle.
--
-- ardour7-lua dunmo-session.lua <step> <format> <plug-in id> <session dir> <results dir> [<plug-in file>]
--   step "live":      a new session; loading, tempo following, depth and output; for the VST3
--                     also the free cycle length and swing, timed to the sample
--   step "create":    a new session with Depth 37 % and Rate 1/8, saved
--   step "customise": gives the saved plug-in state a curve of its own, opens the session, plays
--                     and measures it, and saves it again
--   step "reopen":    opens that session in this fresh process, plays and measures it, saves it,
--                     and compares both with what "customise" found
--   step "aligncreate": a new session with two tracks on an input of impulses, one through the
--                     plug-in at Depth 0 and one without it, saved
--   step "align":     gives the saved plug-in state Lookahead 5 ms, opens the session, and checks
--                     that Ardour shows the latency and that the impulses through the plug-in
--                     arrive with the others
--   step "kicks":     a new session with a track of kicks through the plug-in in Audio mode, no
--                     sidechain routed: it pumps and sends a note for every kick; saved
--   step "kicksahead": gives the saved state Lookahead 5 ms, opens the session and checks the
--                     notes again; then feeds the plug-in's sidechain from another track of
--                     kicks and checks that the notes follow those

local step, format, pluginId, sessionDir, resultsDir, pluginFile = table.unpack (arg)
local sessionName = "dunmo"
local sampleRate = 48000
-- The dummy device "DC -6dBFS (+.5)" feeds a constant 0.5 into both capture ports.
local inputLevel = 0.5

local failures = 0

local function say (...)
	local parts = {}
	for i, v in ipairs ({...}) do
		parts[i] = tostring (v)
	end
	io.stderr:write (table.concat (parts, " "), "\n")
	io.stderr:flush ()
end

local function check (ok, what)
	say (ok and "ok  " or "FAIL", what)
	if not ok then
		failures = failures + 1
	end
	return ok
end

-- A script error is ardour7-lua's failing exit status; leaving Ardour through os.exit would skip
-- its shutdown and crash it.
local function finish ()
	AudioEngine:stop (false)
	if failures > 0 then
		error ("FAILED: " .. failures .. " check(s)", 0)
	end
	say ("PASSED")
	-- Written once the session is closed and the plug-in released; run-ardour-test.sh reads it
	-- should Ardour crash in its own teardown on the way out.
	io.open (resultsDir .. "/" .. step .. ".passed", "w"):close ()
end

local function abort (what)
	error ("FAIL " .. what, 0)
end

local function sleep (seconds)
	ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
end

local function db (ratio)
	return 20 * math.log (ratio, 10)
end

---------------------------------------------------------------------------------------------------
-- Engine, session and the track with the plug-in and the peak recorder after it

local function startEngine (device)
	ARDOUR.config ():set_hide_dummy_backend (false)
	if AudioEngine:set_backend ("None (Dummy)", "", "") == nil then
		abort ("no dummy backend")
	end
	AudioEngine:set_device_name (device or "DC -6dBFS (+.5)")
	AudioEngine:set_sample_rate (sampleRate)
	AudioEngine:set_buffer_size (256)
	if AudioEngine:start (false) ~= 0 then
		abort ("the audio engine did not start")
	end
	-- Ardour would otherwise connect new tracks in the background, racing the script's own connections.
	ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
end

local pluginType = format == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3

local function findTrack ()
	local route = Session:route_by_name ("Pump")
	if route:isnil () then
		abort ("no track")
	end
	local plugin, recorder
	for i = 0, 7 do
		local proc = route:nth_plugin (i)
		if proc:isnil () then
			break
		end
		if proc:name () == "Dunmo Peak Recorder" then
			recorder = proc
		elseif proc:to_insert ():plugin (0):name () == "Korrand Dunmo" then
			plugin = proc
		end
	end
	if plugin == nil or recorder == nil then
		abort ("the track lacks the plug-in or the recorder")
	end
	return route, plugin, recorder
end

local function newTrack (name, withMidiInput)
	local track = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	track:input ():disconnect_all (nil)
	track:input ():audio (0):connect ("system:capture_1")
	track:input ():audio (1):connect ("system:capture_2")
	if format == "lv2" or withMidiInput then
		-- Ardour writes the transport position into an LV2 plug-in's event input only when that
		-- input is fed: the plug-in's single event input also takes MIDI, which a plain audio
		-- track does not have. A MIDI input on the track (nothing connected) feeds it.
		if track:input ():add_port ("", nil, ARDOUR.DataType ("midi")) ~= 0 then
			abort ("could not give the track a MIDI input")
		end
	end
	track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	return track
end

local function addPlugin (track)
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, pluginId, pluginType, "")
	if plugin:isnil () then
		abort ("Ardour does not find the plug-in " .. pluginId)
	end
	track:add_processor_by_index (plugin, 0, nil, true)
end

local function createSession ()
	if create_session (sessionDir, sessionName, sampleRate) == nil then
		abort ("could not create the session")
	end

	local track = newTrack ("Pump")
	addPlugin (track)

	local recorder = ARDOUR.LuaAPI.new_luaproc (Session, "Dunmo Peak Recorder")
	if recorder:isnil () then
		abort ("no peak recorder script")
	end
	track:add_processor_by_index (recorder, 1, nil, true)
	return findTrack ()
end

local function openSession ()
	if load_session (sessionDir, sessionName) == nil then
		abort ("could not open the session")
	end
	return findTrack ()
end

local function save ()
	Session:save_state ("", false, false, false, false, false)
end

-- Runs `body` on the track that `open` finds, then closes the session once the script holds
-- nothing of it. A track or plug-in still referenced from Lua survives close_session and is
-- destroyed only when ardour7-lua tears Lua down, after its audio engine: Ardour then crashes
-- unregistering the track's ports, and the plug-in is released after the step's verdict.
local function inSession (open, body)
	local result = body (open ())
	collectgarbage ()
	collectgarbage ()
	close_session ()
	return result
end

---------------------------------------------------------------------------------------------------
-- Parameters, by the names the user sees

-- The VST3 shows the plug-in's own names; Ardour names an LV2 property after its URI.
local function parameterName (control)
	local name = control:name ()
	return name:match ("^property%-.*:(.*)$") or name
end

local parameterIds = {
	Rate = "rate", Depth = "depth", Mix = "mix", Smooth = "smooth", Nudge = "nudge",
	["Stereo Spread"] = "spread", Trigger = "trigger", ["MIDI Note"] = "midiNote",
	["Audio Threshold"] = "threshold", Band = "band", Crossover = "crossover",
	["Tempo (no host)"] = "bpm", Output = "outputTrim", Bypass = "bypass",
	Lookahead = "lookahead", ["Trigger Low Cut"] = "triggerLowCut", ["Trigger High Cut"] = "triggerHighCut",
	["Trigger Hold"] = "triggerHold", ["Trigger Listen"] = "listen", Delta = "delta", ["MIDI Out Note"] = "midiOutNote",
	["Rate Mode"] = "rateMode", ["Free Length"] = "freeLength", Swing = "swing", Stereo = "stereoMode",
	["Trigger Source"] = "triggerSource",
}

local function controls (plugin)
	local found = {}
	local automatable = plugin:to_automatable ()
	local function add (control)
		if not control:isnil () then
			found[parameterName (control)] = found[parameterName (control)] or control
		end
	end
	for parameter in automatable:all_automatable_params ():iter () do
		add (automatable:automation_control (parameter, false))
	end
	return found
end

local function control (plugin, name)
	local c = controls (plugin)[format == "lv2" and parameterIds[name] or name]
	if c == nil then
		abort ("no parameter " .. name)
	end
	return c
end

-- Sets a parameter with a linear range from its real value: the LV2 takes real values, the
-- VST3 normalised ones (whole steps for choices).
local function setParameter (plugin, name, value, minimum, maximum)
	local c = control (plugin, name)
	local d = c:desc ()
	c:set_value (d.lower + (value - minimum) / (maximum - minimum) * (d.upper - d.lower), PBD.GroupControlDisposition.NoGroup)
end

-- The same for a parameter whose range is skewed (value = minimum + (maximum - minimum) * x ^ (1 / skew)
-- for the host's x from 0 to 1): the VST3 takes that x.
local function setSkewedParameter (plugin, name, value, minimum, maximum, skew)
	if format == "lv2" then
		setParameter (plugin, name, value, minimum, maximum)
	else
		setParameter (plugin, name, ((value - minimum) / (maximum - minimum)) ^ skew, 0, 1)
	end
end

---------------------------------------------------------------------------------------------------
-- Transport and tempo

local function setTempo (bpm)
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (map)
end

local function waitFor (condition, what)
	for _ = 1, 3000 do
		if condition () then
			return
		end
		sleep (0.01)
	end
	abort (what)
end

local function roll ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	waitFor (function () return Session:transport_rolling () end, "the transport does not roll")
end

local function stop ()
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	waitFor (function () return not Session:transport_rolling () end, "the transport does not stop")
end

---------------------------------------------------------------------------------------------------
-- The level after the plug-in: one peak per millisecond from the recorder

-- Lets 0.4 s of audio settle the changes, then returns the peaks of the next `seconds` of audio.
-- Counted in processed audio, not in wall-clock time, which a loaded machine stretches.
local function record (recorder, seconds)
	local shm = recorder:to_insert ():plugin (0):to_luaproc ():shmem ()
	local function after (milliseconds)
		local target = shm:atomic_get_int (0) + milliseconds
		waitFor (function () return shm:atomic_get_int (0) >= target end, "the engine does not process audio")
		return target
	end
	local from = after (400)
	local to = after (math.floor (seconds * 1000))
	local stored = shm:to_float (1):array ()
	local peaks = {}
	for i = from + 1, to do
		peaks[#peaks + 1] = stored[i]
	end
	return peaks
end

-- Where dips start, to the sample, from the recorder's second list (see dunmo-peak-recorder.lua).
local dipsAt = 1 + 10 * 60 * 1000

-- Lets 0.4 s of audio settle the changes, then returns the samples at which the next `count` dips
-- of the left channel start.
local function dipStarts (recorder, count)
	local shm = recorder:to_insert ():plugin (0):to_luaproc ():shmem ()
	local settled = shm:atomic_get_int (0) + 400
	waitFor (function () return shm:atomic_get_int (0) >= settled end, "the engine does not process audio")
	local from = shm:atomic_get_int (dipsAt)
	waitFor (function () return shm:atomic_get_int (dipsAt) >= from + count end, "the level does not dip " .. count .. " times")
	local stored = shm:to_float (dipsAt + 1):array ()
	local starts = {}
	for i = from + 1, from + count do
		starts[#starts + 1] = math.floor (stored[i] + 0.5)
	end
	return starts
end

local function intervals (starts)
	local found = {}
	for i = 2, #starts do
		found[#found + 1] = starts[i] - starts[i - 1]
	end
	return found
end

-- Period from the falls through the mid level (interpolated to a fraction of a millisecond),
-- the extremes, and the sorted levels of whole cycles, which describe the dip's shape.
local function analyse (peaks)
	local low, high = math.huge, -math.huge
	for _, v in ipairs (peaks) do
		low = math.min (low, v)
		high = math.max (high, v)
	end
	local result = { low = low, high = high, swing = high - low, cycles = 0 }
	if result.swing < 1.0e-3 then
		return result
	end

	local mid = (low + high) / 2
	local falls = {}
	for i = 2, #peaks do
		if peaks[i - 1] >= mid and peaks[i] < mid then
			falls[#falls + 1] = (i - 1) + (peaks[i - 1] - mid) / (peaks[i - 1] - peaks[i])
		end
	end
	result.cycles = #falls - 1
	if result.cycles < 1 then
		return result
	end
	result.period = (falls[#falls] - falls[1]) / result.cycles / 1000

	local levels = {}
	for i = math.ceil (falls[1]), math.floor (falls[#falls]) do
		levels[#levels + 1] = peaks[i]
	end
	table.sort (levels)
	result.quantiles = {}
	for q = 0, 20 do
		result.quantiles[q + 1] = levels[1 + math.floor (q / 20 * (#levels - 1) + 0.5)]
	end
	return result
end

local function describe (r)
	return string.format ("period %s s, level %.4f..%.4f, %d cycles", r.period and string.format ("%.4f", r.period) or "none", r.low, r.high, r.cycles)
end

local function checkPeriod (r, bpm, beats, what)
	local expected = 60 / bpm * beats
	say ("     " .. what .. ": " .. describe (r))
	check (r.period ~= nil and math.abs (r.period - expected) < expected * 0.002 and r.cycles >= 3,
		string.format ("%s: the level swings with a period of %.4f s", what, expected))
end

---------------------------------------------------------------------------------------------------
-- The plug-in's saved state, as Ardour stores it for each format

local function readFile (path)
	local f = io.open (path, "rb")
	if f == nil then
		abort ("cannot read " .. path)
	end
	local text = f:read ("a")
	f:close ()
	return text
end

local function writeFile (path, text)
	local f = io.open (path, "wb")
	if f == nil then
		abort ("cannot write " .. path)
	end
	f:write (text)
	f:close ()
end

-- Standard base64 (Ardour's VST3 chunks).
local base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

local function fromBase64 (text)
	text = text:gsub ("[^%w%+/=]", "")
	return (text:gsub ("=", ""):gsub (".", function (c)
		local bits, v = {}, base64Digits:find (c, 1, true) - 1
		for i = 6, 1, -1 do
			bits[#bits + 1] = (v >> (i - 1)) & 1
		end
		return table.concat (bits)
	end):gsub ("%d%d%d?%d?%d?%d?%d?%d?", function (byte)
		if #byte ~= 8 then
			return ""
		end
		return string.char (tonumber (byte, 2))
	end))
end

local function toBase64 (data)
	local bits = data:gsub (".", function (c)
		local b, v = {}, c:byte ()
		for i = 8, 1, -1 do
			b[#b + 1] = (v >> (i - 1)) & 1
		end
		return table.concat (b)
	end) .. "0000"
	local text = bits:gsub ("%d%d%d?%d?%d?%d?", function (six)
		if #six < 6 then
			return ""
		end
		local v = tonumber (six, 2)
		return base64Digits:sub (v + 1, v + 1)
	end)
	return text .. ({ "", "==", "=" })[#data % 3 + 1]
end

-- The framework's own base64 (the LV2 state string): "<size>." then six bits per character,
-- least significant first.
local juceDigits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

local function fromJuceBase64 (text)
	local size, digits = text:match ("^(%d+)%.(.*)$")
	local bytes = {}
	for i = 1, tonumber (size) do
		bytes[i] = 0
	end
	local bit = 0
	for c in digits:gmatch (".") do
		local v = juceDigits:find (c, 1, true) - 1
		for k = 0, 5 do
			local byte = (bit >> 3) + 1
			if byte <= #bytes and (v >> k) & 1 == 1 then
				bytes[byte] = bytes[byte] | (1 << (bit & 7))
			end
			bit = bit + 1
		end
	end
	local chars = {}
	for i, b in ipairs (bytes) do
		chars[i] = string.char (b)
	end
	return table.concat (chars)
end

local function toJuceBase64 (data)
	local out = {}
	local numChars = (#data * 8 + 5) // 6
	for i = 0, numChars - 1 do
		local v = 0
		for k = 0, 5 do
			local bit = i * 6 + k
			local byte = (bit >> 3) + 1
			if byte <= #data and (data:byte (byte) >> (bit & 7)) & 1 == 1 then
				v = v | (1 << k)
			end
		end
		out[#out + 1] = juceDigits:sub (v + 1, v + 1)
	end
	return #data .. "." .. table.concat (out)
end

-- The processor's state is the framework's binary XML: "VC2!", the text's size, the text.
local function stateXml (block)
	if block:sub (1, 4) ~= "VC2!" then
		abort ("the plug-in state is not the expected binary XML")
	end
	-- The stored length is the text's, without the NUL that follows it.
	local size = string.unpack ("<I4", block, 5)
	local rest = block:sub (9 + size)
	if rest:sub (1, 1) == "\0" then
		rest = rest:sub (2)
	end
	return block:sub (9, 8 + size), rest
end

local function withXml (block, xml)
	local _, rest = stateXml (block)
	return "VC2!" .. string.pack ("<I4", #xml) .. xml .. "\0" .. rest
end

-- VST3: the processor's state is the "Comp" entry of the chunk Ardour keeps in the session file
-- (a header, the entries' data, then a list of id, offset and size).
local function vst3Chunk (sessionXml)
	local chunk = sessionXml:match ('type="vst3".-<chunk>([^<]*)</chunk>')
	if chunk == nil then
		abort ("no VST3 chunk in the session")
	end
	return chunk
end

local function vst3Entries (chunk)
	local listOffset = string.unpack ("<i8", chunk, 41)
	local count = string.unpack ("<i4", chunk, listOffset + 5)
	local entries = {}
	for i = 0, count - 1 do
		local at = listOffset + 9 + i * 20
		entries[#entries + 1] = { id = chunk:sub (at, at + 3), offset = string.unpack ("<i8", chunk, at + 4), size = string.unpack ("<i8", chunk, at + 12) }
	end
	return entries
end

local function vst3Component (chunk)
	for _, e in ipairs (vst3Entries (chunk)) do
		if e.id == "Comp" then
			return chunk:sub (e.offset + 1, e.offset + e.size)
		end
	end
	abort ("no component state in the VST3 chunk")
end

local function vst3WithComponent (chunk, component)
	local entries = vst3Entries (chunk)
	local header = chunk:sub (1, 40)
	local data, list = {}, {}
	local offset = 48
	for _, e in ipairs (entries) do
		local bytes = e.id == "Comp" and component or chunk:sub (e.offset + 1, e.offset + e.size)
		data[#data + 1] = bytes
		list[#list + 1] = e.id .. string.pack ("<i8<i8", offset, #bytes)
		offset = offset + #bytes
	end
	return header .. string.pack ("<i8", offset) .. table.concat (data) .. "List" .. string.pack ("<i4", #entries) .. table.concat (list)
end

-- LV2: the state string in the newest state folder Ardour wrote for the plug-in.
local function lv2StateFile ()
	local sessionXml = readFile (sessionDir .. "/" .. sessionName .. ".ardour")
	local id, dir = sessionXml:match ('<Processor id="(%d+)" name="Korrand Dunmo".-<lv2 [^>]-state%-dir="([^"]+)"')
	if id == nil then
		abort ("no LV2 state in the session")
	end
	return sessionDir .. "/plugins/" .. id .. "/" .. dir .. "/state.ttl"
end

local function savedState ()
	if format == "lv2" then
		local encoded = readFile (lv2StateFile ()):match (':StateString> "([^"]+)"')
		return fromJuceBase64 (encoded)
	end
	return vst3Component (fromBase64 (vst3Chunk (readFile (sessionDir .. "/" .. sessionName .. ".ardour"))))
end

local function replaceSavedState (transform)
	if format == "lv2" then
		local path = lv2StateFile ()
		local ttl = readFile (path)
		local encoded = ttl:match (':StateString> "([^"]+)"')
		local replaced = ttl:gsub (':StateString> "[^"]+"', function () return ':StateString> "' .. toJuceBase64 (transform (fromJuceBase64 (encoded))) .. '"' end)
		writeFile (path, replaced)
		return
	end
	local path = sessionDir .. "/" .. sessionName .. ".ardour"
	local sessionXml = readFile (path)
	local chunk = fromBase64 (vst3Chunk (sessionXml))
	local newChunk = toBase64 (vst3WithComponent (chunk, transform (vst3Component (chunk))))
	writeFile (path, (sessionXml:gsub ("(type=\"vst3\".-<chunk>)[^<]*(</chunk>)", function (a, b) return a .. newChunk .. b end)))
end

-- A curve of our own: a straight fall to silence at mid-cycle and a straight rise back.
local customCurve = '<CURVE><P x="0.0" y="1.0" b="0.0"/><P x="0.5" y="0.0" b="0.0"/><P x="1.0" y="1.0" b="0.0"/></CURVE>'

local function withCustomCurve (block)
	local xml = stateXml (block)
	xml = xml:gsub ("<CURVE>.-</CURVE>", customCurve):gsub ('presetIndex="[^"]*"', 'presetIndex="-1"')
	return withXml (block, xml)
end

---------------------------------------------------------------------------------------------------
-- Steps

local function checkLoaded (plugin)
	local insert = plugin:to_insert ()
	check (insert:plugin (0):name () == "Korrand Dunmo", "the plug-in is Korrand Dunmo")
	if pluginFile ~= nil then
		check (insert:plugin (0):get_info ().path == pluginFile, "Ardour loaded the freshly built bundle: " .. insert:plugin (0):get_info ().path)
	end
	check (insert:signal_latency () == 0, "it reports no latency")
	check (insert:input_streams ():n_audio () == 2 and insert:output_streams ():n_audio () == 2, "it runs in stereo on the stereo track")

	local found = controls (plugin)
	local missing = {}
	for name, id in pairs (parameterIds) do
		-- Ardour lists no VST3 parameter that may not be automated: "Lookahead" is set in the
		-- plug-in's own editor (or in the saved state, as the "latency" steps do).
		if found[format == "lv2" and id or name] == nil and not (format == "vst3" and name == "Lookahead") then
			missing[#missing + 1] = name
		end
	end
	table.sort (missing)
	check (#missing == 0, "its parameters are listed by name" .. (#missing > 0 and (", missing " .. table.concat (missing, ", ")) or ""))
end

local function playLive (_, plugin, recorder)
	checkLoaded (plugin)

	-- "Rate" is "1/4": one cycle per beat.
	local results = {}
	for _, case in ipairs ({
		{ bpm = 120, rolling = false }, { bpm = 120, rolling = true },
		{ bpm = 90, rolling = true }, { bpm = 90, rolling = false },
	}) do
		setTempo (case.bpm)
		if case.rolling then
			roll ()
		else
			stop ()
		end
		local what = string.format ("%d BPM, %s", case.bpm, case.rolling and "rolling" or "stopped")
		local r = analyse (record (recorder, 3.0))
		checkPeriod (r, case.bpm, 1, what)
		check (r.swing > 0.5 * inputLevel, what .. ": the dip is deep")
		results[#results + 1] = string.format ("%s %s %.5f", format, what, r.period or 0)
	end
	writeFile (resultsDir .. "/periods.txt", table.concat (results, "\n") .. "\n")

	roll ()
	setParameter (plugin, "Depth", 0, 0, 100)
	local flat = analyse (record (recorder, 1.0))
	say ("     Depth 0: " .. describe (flat))
	check (flat.swing < 1.0e-4 and math.abs (flat.high - inputLevel) < 1.0e-4, "Depth 0 stops the pumping")

	setParameter (plugin, "Output", -6, -24, 12)
	local trimmed = analyse (record (recorder, 1.0))
	say (string.format ("     Output -6 dB: level %.5f, %.3f dB", trimmed.high, db (trimmed.high / flat.high)))
	check (math.abs (db (trimmed.high / flat.high) + 6) < 0.05 and trimmed.swing < 1.0e-4, "Output -6 dB lowers the level by 6 dB")
	stop ()
end

-- The free length and swing, timed to the sample from one dip's start to the next: the default
-- curve starts each cycle at silence, so with no smoothing a dip starts on the cycle's first sample.
local function playClock (plugin, recorder)
	setParameter (plugin, "Depth", 100, 0, 100)
	setParameter (plugin, "Output", 0, -24, 12)
	setParameter (plugin, "Smooth", 0, 0, 50)
	setTempo (120)
	roll ()

	setParameter (plugin, "Rate Mode", 1, 0, 1) -- "Free"
	setSkewedParameter (plugin, "Free Length", 375, 5, 4000, 0.25)
	local free = intervals (dipStarts (recorder, 5))
	local expected = 0.375 * sampleRate
	local worst = 0
	for _, length in ipairs (free) do
		worst = math.max (worst, math.abs (length - expected))
	end
	say ("     Free 375 ms: dips " .. table.concat (free, ", ") .. " samples apart")
	check (worst <= 2, string.format ("Free 375 ms: a dip every %d samples (off by %d at most)", expected, worst))

	-- "1/8" at 120 BPM, straight and then swung fully: a pair of cycles per beat, the first
	-- taking three quarters. Ardour gives the position in beats to 1/1920 of a beat, 12.5 samples
	-- here, which the straight cycles show as well: a cycle may start that much early or late.
	local tick = 0.5 / 1920 * sampleRate
	setParameter (plugin, "Rate Mode", 0, 0, 1)
	setParameter (plugin, "Rate", 7, 0, 12)
	local straight = intervals (dipStarts (recorder, 5))
	worst = 0
	for _, length in ipairs (straight) do
		worst = math.max (worst, math.abs (length - 0.25 * sampleRate))
	end
	say ("     1/8 at 120 BPM: dips " .. table.concat (straight, ", ") .. " samples apart")
	check (worst <= tick, string.format ("1/8 at 120 BPM: a dip every %d samples (off by %d at most)", 0.25 * sampleRate, worst))

	setParameter (plugin, "Swing", 100, 0, 100)
	local swung = intervals (dipStarts (recorder, 7))
	local long, short = 0.375 * sampleRate, 0.125 * sampleRate
	local first = math.abs (swung[1] - long) <= tick and 0 or 1
	worst = 0
	for i, length in ipairs (swung) do
		worst = math.max (worst, math.abs (length - ((i + first) % 2 == 1 and long or short)))
	end
	say ("     1/8 at 120 BPM, Swing 100 %: dips " .. table.concat (swung, ", ") .. " samples apart")
	check (worst <= tick, string.format ("Swing 100 %%: the second cycle of a pair starts %d samples after the first, the next pair %d later (off by %d at most)", long, short, worst))
	stop ()
	setParameter (plugin, "Swing", 0, 0, 100)

	writeFile (resultsDir .. "/clock.txt", string.format ("%s Free 375 ms: %s samples\n%s 1/8: %s samples\n%s 1/8 Swing 100 %%: %s samples\n",
		format, table.concat (free, " "), format, table.concat (straight, " "), format, table.concat (swung, " ")))
end

local function live ()
	startEngine ()
	inSession (createSession, function (route, plugin, recorder)
		playLive (route, plugin, recorder)
		-- The LV2 wrapper hears the transport's position only when it changes, not in every block.
		if format == "vst3" then
			playClock (plugin, recorder)
		end
	end)
	finish ()
end

local function create ()
	startEngine ()
	inSession (createSession, function (_, plugin, recorder)
		setParameter (plugin, "Depth", 37, 0, 100)
		setParameter (plugin, "Rate", 7, 0, 12) -- "1/8"
		setTempo (120)
		-- The LV2 takes parameter changes with the audio: let some pass before its state is saved.
		record (recorder, 0.1)
		save ()
	end)
	finish ()
end

-- A V-shaped curve at Depth 37 % dips the 0.5 input to 0.315, its levels spread evenly between.
local function checkCustomPlay (r)
	checkPeriod (r, 120, 0.5, "Rate 1/8 at 120 BPM")
	check (math.abs (db (r.low / r.high) - db (0.63)) < 0.2, string.format ("the dip is Depth 37 %%: %.2f dB", db (r.low / r.high)))
	local worst = 0
	for q, level in ipairs (r.quantiles or {}) do
		worst = math.max (worst, math.abs (level - (r.low + (q - 1) / 20 * (r.high - r.low))))
	end
	check (r.quantiles ~= nil and worst < 0.04 * (r.high - r.low), string.format ("the dip has the custom curve's shape (off by %.1f %% at most)", 100 * worst / (r.high - r.low)))
end

local function measureSaved (recorder)
	roll ()
	local r = analyse (record (recorder, 2.0))
	stop ()
	return r
end

local function serialise (r, state)
	local q = {}
	for i, v in ipairs (r.quantiles or {}) do
		q[i] = string.format ("%.9g", v)
	end
	return string.format ("return { period = %.9g, low = %.9g, high = %.9g, cycles = %d, quantiles = { %s }, state = %q }\n",
		r.period or 0, r.low, r.high, r.cycles, table.concat (q, ", "), state)
end

local function customise ()
	replaceSavedState (withCustomCurve)
	startEngine ()
	local r = inSession (openSession, function (_, _, recorder)
		local measured = measureSaved (recorder)
		checkCustomPlay (measured)
		save ()
		return measured
	end)
	writeFile (resultsDir .. "/first.lua", serialise (r, savedState ()))
	finish ()
end

local function reopen ()
	local first = dofile (resultsDir .. "/first.lua")
	startEngine ()
	local r = inSession (openSession, function (_, plugin, recorder)
		checkLoaded (plugin)
		local measured = measureSaved (recorder)
		save ()
		return measured
	end)
	checkCustomPlay (r)
	check (math.abs (r.period - first.period) < 1.0e-4, string.format ("the same period as before saving (%.5f s, then %.5f s)", first.period, r.period))
	check (math.abs (db (r.low / r.high) - db (first.low / first.high)) < 0.02, "the same dip as before saving")
	local worst = 0
	for i, level in ipairs (r.quantiles) do
		worst = math.max (worst, math.abs (level - first.quantiles[i]))
	end
	check (worst < 0.002, string.format ("the same shape as before saving (levels within %.4f)", worst))
	writeFile (resultsDir .. "/reopened.txt", string.format ("%s reopened: %s\n", format, describe (r)))

	local state = savedState ()
	check (state == first.state, "saved again, the plug-in state is the same")
	local xml = stateXml (state)
	check (xml:find (customCurve, 1, true) ~= nil and xml:find ('presetIndex="-1"', 1, true) ~= nil, "the saved state holds the custom curve")
	finish ()
end

-- Two tracks that play the same recording of impulses, one through the plug-in and one without
-- it, each into one side of the master bus, where the locator notes when each impulse arrives.
-- Ardour compensates latency on playback (it reads a track's recording that much earlier), not on
-- live input, so the impulses are recorded first.
local function findAlignmentTracks ()
	local pump, dry = Session:route_by_name ("Pump"), Session:route_by_name ("Dry")
	local master = Session:master_out ()
	if pump:isnil () or dry:isnil () or pump:nth_plugin (0):isnil () or master:nth_plugin (0):isnil () then
		abort ("the session lacks a track, the plug-in or the locator")
	end
	return { pump:to_track (), dry:to_track () }, pump:nth_plugin (0), master:nth_plugin (0)
end

local function createAlignmentSession ()
	if create_session (sessionDir, sessionName, sampleRate) == nil then
		abort ("could not create the session")
	end

	local master = Session:master_out ()
	for side, name in ipairs ({ "Pump", "Dry" }) do
		local track = newTrack (name)
		if name == "Pump" then
			addPlugin (track)
		end
		track:output ():disconnect_all (nil)
		track:output ():audio (0):connect (master:input ():audio (side - 1):name ())
	end

	local locator = ARDOUR.LuaAPI.new_luaproc (Session, "Dunmo Impulse Locator")
	if locator:isnil () then
		abort ("no impulse locator script")
	end
	master:add_processor_by_index (locator, 0, nil, true)
	return findAlignmentTracks ()
end

local function openAlignmentSession ()
	if load_session (sessionDir, sessionName) == nil then
		abort ("could not open the session")
	end
	return findAlignmentTracks ()
end

-- Waits for `count` more impulses on each side of the master bus and returns when they arrived.
local function arrivals (locator, count)
	local shm = locator:to_insert ():plugin (0):to_luaproc ():shmem ()
	local capacity = 256
	local from = { shm:atomic_get_int (0), shm:atomic_get_int (1) }
	waitFor (function () return shm:atomic_get_int (0) >= from[1] + count and shm:atomic_get_int (1) >= from[2] + count end,
		"no impulses arrive at the master bus")
	local stored = shm:to_float (2):array ()
	local found = {}
	for side = 1, 2 do
		found[side] = {}
		for i = from[side] + 1, from[side] + count do
			found[side][#found[side] + 1] = math.floor (stored[(side - 1) * capacity + i])
		end
	end
	return found
end

-- The largest distance from an impulse through the plug-in to the nearest one without it.
local function misalignment (found)
	local worst = 0
	for _, at in ipairs (found[1]) do
		local nearest = math.huge
		for _, dry in ipairs (found[2]) do
			nearest = math.min (nearest, math.abs (at - dry))
		end
		worst = math.max (worst, nearest)
	end
	return worst
end

-- The dummy device "Engine Pulse" feeds an impulse a second into both capture ports.
local pulseDevice = "Engine Pulse"
local lookaheadMs = 5

local function checkLatency (route, plugin, expected)
	local insert = plugin:to_insert ()
	for _ = 1, 300 do
		if insert:signal_latency () == expected and route:signal_latency () == expected then
			break
		end
		sleep (0.01)
	end
	say (string.format ("     latency: the plug-in %d, its track %d samples", insert:signal_latency (), route:signal_latency ()))
	check (insert:signal_latency () == expected, string.format ("the plug-in reports %d samples", expected))
	check (route:signal_latency () == expected, "its track's latency is the plug-in's")
end

-- At depth 0 in Sync mode the plug-in passes the audio as it came, delayed by its lookahead.
local function alignCreate ()
	startEngine (pulseDevice)
	inSession (createAlignmentSession, function (tracks, plugin, locator)
		setParameter (plugin, "Depth", 0, 0, 100)
		checkLatency (tracks[1], plugin, 0)

		-- Two impulses recorded on both tracks at once, from the start of the session.
		for _, track in ipairs (tracks) do
			track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
		end
		Session:maybe_enable_record (false)
		roll ()
		arrivals (locator, 2)
		stop ()
		Session:disable_record (false, false)
		for _, track in ipairs (tracks) do
			waitFor (function () return track:playlist ():region_list ():size () > 0 end, track:name () .. " holds no recording")
			track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
		end
		save ()
	end)
	finish ()
end

-- The Lookahead written into the saved state, as the plug-in's editor would have left it, and the
-- session opened again.
local function withLookahead (block)
	local xml = stateXml (block)
	local changed, n = xml:gsub ('(<PARAM id="lookahead" value=")[^"]*(")', '%1' .. lookaheadMs .. '%2')
	if n ~= 1 then
		abort ("no Lookahead in the saved state")
	end
	return withXml (block, changed)
end

local function align ()
	replaceSavedState (withLookahead)
	startEngine (pulseDevice)
	inSession (openAlignmentSession, function (tracks, plugin, locator)
		checkLatency (tracks[1], plugin, math.floor (lookaheadMs / 1000 * sampleRate + 0.5))

		-- The recording played through both tracks, with the live impulses cut off (Ardour cannot
		-- compensate those): its impulses arrive together.
		for _, track in ipairs (tracks) do
			track:input ():disconnect_all (nil)
			track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
		end
		Session:goto_start (false)
		waitFor (function () return Session:transport_sample () == 0 end, "the transport does not return to the start")
		roll ()
		local found = arrivals (locator, 2)
		stop ()
		local off = misalignment (found)
		say (string.format ("     impulses at %s through the plug-in, %s without it", table.concat (found[1], ", "), table.concat (found[2], ", ")))
		check (off == 0, string.format ("an impulse through the plug-in arrives with the one without it (%d samples apart)", off))
	end)
	finish ()
end

---------------------------------------------------------------------------------------------------
-- Kicks on a plain track: the plug-in in Audio mode hears its own input. The track's first
-- processor makes the kicks and marks each one's first sample with a MIDI note-on on channel 16;
-- the plug-in passes that mark on as late as its audio, so the recorder after it sees the marks in
-- time with the audio as a listener hears it, latency compensated, and the kick notes beside them.

local kickNote = 36
local kick = { periodMs = 500, levelDb = -6 }
local sideKick = { periodMs = 375, levelDb = -20 }

-- The velocity the plug-in's rule gives a kick's peak level: 0 dBFS is 127, 48 dB below it 1.
local function expectedVelocity (levelDb)
	return math.floor (127 * (1 + levelDb / 48) + 0.5)
end

local function namedProcessor (route, name)
	for i = 0, 7 do
		local proc = route:nth_plugin (i)
		if proc:isnil () then
			break
		end
		if proc:name () == name then
			return proc
		end
	end
	abort ("the track " .. route:name () .. " lacks " .. name)
end

local function findKickTrack ()
	local route = Session:route_by_name ("Pump")
	if route:isnil () then
		abort ("no track")
	end
	local plugin
	for i = 0, 7 do
		local proc = route:nth_plugin (i)
		if not proc:isnil () and not proc:to_insert ():isnil () and proc:to_insert ():plugin (0):name () == "Korrand Dunmo" then
			plugin = proc
		end
	end
	if plugin == nil then
		abort ("the track lacks the plug-in")
	end
	return route, namedProcessor (route, "Dunmo Kick Source"), plugin, namedProcessor (route, "Dunmo MIDI Recorder")
end

local function newKickSource (track, at, settings)
	local source = ARDOUR.LuaAPI.new_luaproc (Session, "Dunmo Kick Source")
	if source:isnil () then
		abort ("no kick source script")
	end
	track:add_processor_by_index (source, at, nil, true)
	ARDOUR.LuaAPI.set_processor_param (source, 0, settings.periodMs)
	ARDOUR.LuaAPI.set_processor_param (source, 1, settings.levelDb)
	return source
end

local function createKickSession ()
	if create_session (sessionDir, sessionName, sampleRate) == nil then
		abort ("could not create the session")
	end
	-- The track as a user makes it in Ardour's window, strict I/O, with a MIDI input (nothing
	-- connected): without one Ardour drops the plug-in's MIDI output.
	local track = newTrack ("Pump", true)
	track:set_strict_io (true)
	addPlugin (track)
	newKickSource (track, 0, kick)
	local recorder = ARDOUR.LuaAPI.new_luaproc (Session, "Dunmo MIDI Recorder")
	if recorder:isnil () then
		abort ("no MIDI recorder script")
	end
	track:add_processor_by_index (recorder, 2, nil, true)
	return findKickTrack ()
end

local function openKickSession ()
	if load_session (sessionDir, sessionName) == nil then
		abort ("could not open the session")
	end
	return findKickTrack ()
end

local function shmemOf (proc)
	return proc:to_insert ():plugin (0):to_luaproc ():shmem ()
end

-- Lets 0.4 s of audio settle the changes, then waits for `count` more kicks from the source and
-- a period after the last; returns the recorder's marks and kick notes of that stretch, and the
-- output's energy in it.
local function kickRun (source, recorder, count, periodMs)
	local made, seen = shmemOf (source), shmemOf (recorder)
	local settled = seen:atomic_get_int (1) + math.floor (0.4 * sampleRate)
	waitFor (function () return seen:atomic_get_int (1) >= settled end, "the engine does not process audio")
	local firstNote, from = seen:atomic_get_int (0), seen:atomic_get_int (1)
	local kicksBefore = made:atomic_get_int (0)
	waitFor (function () return made:atomic_get_int (0) >= kicksBefore + count end, "the source makes no kicks")
	local last = seen:atomic_get_int (1)
	local to = last + math.floor (periodMs / 1000 * sampleRate)
	waitFor (function () return seen:atomic_get_int (1) >= to end, "the engine does not process audio")

	local notes = seen:to_float (2):array ()
	local run = { marks = {}, kicks = {}, energy = 0, from = from, to = to }
	for i = firstNote, seen:atomic_get_int (0) - 1 do
		local at, status, note, velocity = notes[4 * i + 1], notes[4 * i + 2], notes[4 * i + 3], notes[4 * i + 4]
		if at >= from and at < to then
			if status == 0x9f and note == 0 then
				run.marks[#run.marks + 1] = at
			elseif status == 0x90 then
				run.kicks[#run.kicks + 1] = { at = at, note = note, velocity = velocity }
			end
		end
	end
	local energies = seen:to_float (2 + 4 * 1024):array ()
	for slot = from // 1000 + 2, to // 1000 do
		run.energy = run.energy + energies[slot]
	end
	run.energy = run.energy / ((to - from) / sampleRate)
	return run
end

-- Pairs each mark (a kick's first sample, in time with the audio out of the plug-in) with the
-- kick note that follows it within 20 ms; the marks too near the stretch's end to have their note
-- yet are left out.
local function pairKicks (run)
	local matched, unpaired, used = {}, 0, {}
	for _, mark in ipairs (run.marks) do
		if mark + 0.05 * sampleRate <= run.to then
			local found
			for i, k in ipairs (run.kicks) do
				if not used[i] and k.at >= mark - 0.02 * sampleRate and k.at < mark + 0.02 * sampleRate then
					found = i
					break
				end
			end
			if found then
				used[found] = true
				matched[#matched + 1] = { mark = mark, note = run.kicks[found] }
			else
				unpaired = unpaired + 1
			end
		end
	end
	local stray = 0
	for i = 1, #run.kicks do
		if not used[i] and run.kicks[i].at < run.to - 0.05 * sampleRate then
			stray = stray + 1
		end
	end
	return matched, unpaired, stray
end

local function describeKicks (matched)
	local offsets, velocities = {}, {}
	for i, p in ipairs (matched) do
		offsets[i] = string.format ("%.2f", (p.note.at - p.mark) / sampleRate * 1000)
		velocities[i] = tostring (math.floor (p.note.velocity))
	end
	return table.concat (offsets, " "), table.concat (velocities, " ")
end

-- `count` kicks of the track's own audio, each with one note of `kickNote` at the velocity of its
-- level, no sooner than the kick and within its 10 ms level window (and a little more for the
-- detector's own rise) after it.
local function checkOwnKicks (run, count, lookaheadMs, what)
	local found, unpaired, stray = pairKicks (run)
	local offsets, velocities = describeKicks (found)
	say (string.format ("     %s: %d kicks, %d notes; notes after their kicks (ms): %s; velocities %s", what, #run.marks, #run.kicks, offsets, velocities))
	check (#found >= count and unpaired == 0 and stray == 0,
		string.format ("%s: a note for each of the %d kicks (%d found, %d kicks without a note, %d notes without a kick)", what, count, #found, unpaired, stray))
	local late, wrong = 0, 0
	for _, p in ipairs (found) do
		local ms = (p.note.at - p.mark) / sampleRate * 1000
		if ms < -lookaheadMs or ms > 12 then
			late = late + 1
		end
		if p.note.note ~= kickNote or math.abs (p.note.velocity - expectedVelocity (kick.levelDb)) > 1 then
			wrong = wrong + 1
		end
	end
	check (#found > 0 and late == 0, what .. ": every note within the kick's first 12 ms")
	check (#found > 0 and wrong == 0, string.format ("%s: every note is %d at velocity %d (the kick's %d dBFS)", what, kickNote, expectedVelocity (kick.levelDb), kick.levelDb))
	writeFile (resultsDir .. "/kicks-" .. what:gsub ("[^%w]", "") .. ".txt", string.format ("%s %s: %d kicks, %d notes, notes after their kicks (ms) %s, velocities %s\n", format, what, #run.marks, #run.kicks, offsets, velocities))
end

local function setUpKicks (plugin)
	setParameter (plugin, "Trigger", 2, 0, 2) -- "Audio"
	setParameter (plugin, "MIDI Out Note", kickNote, -1, 127)
end

local function kicks ()
	startEngine ()
	inSession (createKickSession, function (route, source, plugin, recorder)
		setUpKicks (plugin)
		local pumped = kickRun (source, recorder, 8, kick.periodMs)
		checkOwnKicks (pumped, 8, 0, "Lookahead 0")
		check (route:output ():n_ports ():n_midi () >= 1, "the track has a MIDI output for the notes")

		-- The same kicks unpumped: the pump takes most of their energy away.
		setParameter (plugin, "Depth", 0, 0, 100)
		local flat = kickRun (source, recorder, 4, kick.periodMs)
		say (string.format ("     energy per second pumped %.4f, unpumped %.4f", pumped.energy, flat.energy))
		check (pumped.energy < 0.5 * flat.energy, string.format ("it pumps on its own input (%.1f dB)", 10 * math.log (pumped.energy / flat.energy, 10)))
		setParameter (plugin, "Depth", 100, 0, 100)
		-- The LV2 takes parameter changes with the audio: let some pass before its state is saved.
		local seen = shmemOf (recorder)
		local settled = seen:atomic_get_int (1) + math.floor (0.1 * sampleRate)
		waitFor (function () return seen:atomic_get_int (1) >= settled end, "the engine does not process audio")
		save ()
	end)
	finish ()
end

-- Another track of kicks, quieter and at another pace, feeds the plug-in's sidechain; its own
-- output goes nowhere else.
local function feedSidechain (route, plugin)
	local side = newTrack ("Side", true)
	side:set_strict_io (true)
	newKickSource (side, 0, sideKick)
	side:output ():disconnect_all (nil)

	local insert = plugin:to_insert ()
	if not route:add_sidechain (plugin) or insert:sidechain_input ():isnil () then
		abort ("could not give the plug-in a sidechain input")
	end
	local io = insert:sidechain_input ()
	while io:n_ports ():n_audio () < 2 do
		if io:add_port ("", nil, ARDOUR.DataType ("audio")) ~= 0 then
			abort ("could not give the sidechain a second channel")
		end
	end
	for c = 0, 1 do
		side:output ():audio (c):connect (io:audio (c):name ())
	end
	-- The plug-in's third and fourth inputs take the sidechain's two channels, which follow the
	-- track's own. Ardour does that by itself for the VST3's sidechain bus; an LV2 sidechain is two
	-- more plain inputs, which a user wires by hand.
	local map = insert:input_map (0)
	map:set (ARDOUR.DataType ("audio"), 2, 2)
	map:set (ARDOUR.DataType ("audio"), 3, 3)
	insert:set_input_map (0, map)
	return side
end

local function kicksAhead ()
	replaceSavedState (withLookahead)
	startEngine ()
	inSession (openKickSession, function (route, source, plugin, recorder)
		checkLatency (route, plugin, math.floor (lookaheadMs / 1000 * sampleRate + 0.5))
		checkOwnKicks (kickRun (source, recorder, 8, kick.periodMs), 8, lookaheadMs, "Lookahead 5 ms")

		feedSidechain (route, plugin)
		local run = kickRun (source, recorder, 8, kick.periodMs)
		local gaps, wrong = {}, 0
		for i, k in ipairs (run.kicks) do
			if i > 1 then
				gaps[#gaps + 1] = string.format ("%.1f", (k.at - run.kicks[i - 1].at) / sampleRate * 1000)
			end
			if k.note ~= kickNote or math.abs (k.velocity - expectedVelocity (sideKick.levelDb)) > 1 then
				wrong = wrong + 1
			end
		end
		local worst = 0
		for i = 2, #run.kicks do
			worst = math.max (worst, math.abs ((run.kicks[i].at - run.kicks[i - 1].at) - sideKick.periodMs / 1000 * sampleRate))
		end
		say (string.format ("     sidechain: %d notes, %s ms apart", #run.kicks, table.concat (gaps, " ")))
		local expected = math.floor ((run.to - run.from) / (sideKick.periodMs / 1000 * sampleRate))
		check (#run.kicks >= expected - 1 and worst <= 1, string.format ("with a sidechain fed, a note every %d ms, the sidechain's kicks (%d notes, off by %d samples at most)", sideKick.periodMs, #run.kicks, worst))
		check (#run.kicks > 0 and wrong == 0, string.format ("those notes have the sidechain kicks' velocity, %d", expectedVelocity (sideKick.levelDb)))
		writeFile (resultsDir .. "/kicks-sidechain.txt", string.format ("%s sidechain: %d notes, %s ms apart\n", format, #run.kicks, table.concat (gaps, " ")))
	end)
	finish ()
end

local steps = { live = live, create = create, customise = customise, reopen = reopen, aligncreate = alignCreate, align = align,
	kicks = kicks, kicksahead = kicksAhead }
if steps[step] == nil then
	abort ("unknown step " .. tostring (step))
end
steps[step] ()
