ardour {
	["type"]    = "dsp",
	name        = "Dunmo Peak Recorder",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Korrand",
	description = [[Passes stereo audio through unchanged and records the peak of each millisecond, and the sample at which each dip of the left channel starts, into shared memory, where a session script reads it.]]
}

-- Shared memory: int 0 is the number of peaks written so far, then one float per millisecond.
-- After them, at `dipsAt`, the number of dips recorded, then the sample at which each started
-- (samples processed since the start, as floats: exact below 2^24, some five minutes at 48 kHz).
-- A dip starts where the left channel falls below `fallLevel` after having risen above
-- `riseLevel`, so a level that hovers about one line is one dip.
local capacity = 10 * 60 * 1000
local dipsAt = 1 + capacity
local dipCapacity = 1024
local fallLevel = 0.25
local riseLevel = 0.35

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
	samples_per_ms = math.floor (rate / 1000 + 0.5)
	self:shmem ():allocate (dipsAt + 1 + dipCapacity)
	self:shmem ():clear ()
	peak = 0
	counted = 0
	position = 0
	high = false
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local count = shm:atomic_get_int (0)
	local peaks = shm:to_float (1):array ()
	local left = ins[1]:array ()
	local right = ins[2]:array ()

	for i = 1, n_samples do
		local v = math.max (math.abs (left[i]), math.abs (right[i]))
		if v > peak then
			peak = v
		end
		counted = counted + 1
		if counted == samples_per_ms then
			if count < capacity then
				peaks[count + 1] = peak
				count = count + 1
			end
			peak = 0
			counted = 0
		end
	end

	shm:atomic_set_int (0, count)

	local dips = shm:atomic_get_int (dipsAt)
	local starts = shm:to_float (dipsAt + 1):array ()
	for i = 1, n_samples do
		local v = math.abs (left[i])
		if high and v < fallLevel then
			if dips < dipCapacity then
				starts[dips + 1] = position + i - 1
				dips = dips + 1
			end
			high = false
		elseif v > riseLevel then
			high = true
		end
	end
	shm:atomic_set_int (dipsAt, dips)
	position = position + n_samples

	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
