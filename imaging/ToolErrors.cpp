/*
 * Rethrows the exception being handled to sort it by type, then shows the host's matching error
 * box.
 */
#include "imaging/ToolErrors.h"

#include "imaging/PaintHost.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"

#include <exception>
#include <new>

void ReportCaughtException()
{
  CPaintHost& host = PaintHost();
  try
  {
    // With no exception being handled, this bare throw would call std::terminate.
    throw;
  }
  catch (const CMemoryException&)
  {
    host.ShowMemoryError();
  }
  catch (const std::bad_alloc&)
  {
    host.ShowMemoryError();
  }
  catch (const CFileException& e)
  {
    host.ShowFileError(e);
  }
  catch (int id)
  {
    host.ShowMessage(id);
  }
  catch (...)
  {
    host.ShowMessage(IDS_SYSTEM_ERROR);
  }
}
