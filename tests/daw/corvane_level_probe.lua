ardour {
	["type"]    = "dsp",
	name        = "Corvane level probe",
	category    = "Utility",
	license     = "AGPL-3.0-or-later",
	author      = "Corvane tests",
	description = [[Passes audio through and keeps the left channel's mean square over each tenth of a second, for the session script to read (tests/daw/corvane_session.lua)]]
}

-- Shared memory: int 0 counts the windows done; float 1 + k is window k's
-- mean square; float 1 + windows is the window under way's running sum.
local windows = 6000
local window = 4800
local done = 0

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	window = math.floor (rate / 10)
end

function dsp_configure (ins, outs)
	self:shmem ():allocate (2 + windows)
	self:shmem ():clear ()
	self:shmem ():atomic_set_int (0, 0)
	done = 0
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #ins do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	local shmem = self:shmem ()
	local count = shmem:atomic_get_int (0)
	if count >= windows then return end
	local levels = shmem:to_float (1):array ()
	local left = ins[1]:array ()
	local sum = levels[windows + 1]
	for i = 1, n_samples do
		sum = sum + left[i] * left[i]
		done = done + 1
		if done == window then
			levels[count + 1] = sum / window
			count = count + 1
			shmem:atomic_set_int (0, count)
			sum = 0
			done = 0
			if count >= windows then break end
		end
	end
	levels[windows + 1] = sum
end
